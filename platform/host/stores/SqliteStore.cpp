/*
 * Connects to SQLite files, proves that they are sound stores and wraps prepared statements on
 * them. Open checks the path, connects, takes the file's stamp and runs the costly Validate only
 * when that stamp differs from the one the caller already proved; OpenOrCreate builds a missing
 * file in one transaction instead. Statements borrow the store's handle and report through the
 * same last error as the store. Callers read that error to tell the end of the rows from a
 * failure, so nothing may overwrite it in between.
 */
#include "platform/host/stores/SqliteStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include <fmt/format.h>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace platform::host {

namespace {

// How long a connection waits for another one that holds the file.
constexpr int kBusyTimeoutMs = 2000;
constexpr const char* kSoundResult = "ok";
constexpr const char* kInMemory = ":memory:";
constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

// The low byte of an extended code is its primary code: SQLITE_IOERR_SHORT_READ is 522, and 522 &
// 0xFF is 10, SQLITE_IOERR, which becomes kErrorReadFault.
uint32_t ErrorFromSqlite(int code) {
  switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // the program's own SQL fails only on a foreign schema
    case SQLITE_MISMATCH:
      return kErrorFileCorrupt;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return kErrorAccessDenied;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kErrorSharingViolation;
    case SQLITE_NOMEM:
      return kErrorNotEnoughMemory;
    case SQLITE_FULL:
      return kErrorDiskFull;
    case SQLITE_IOERR:
      return kErrorReadFault;
    case SQLITE_CONSTRAINT:
    case SQLITE_TOOBIG:
      return kErrorInvalidData;
    default:
      return kErrorGenFailure;
  }
}

bool FailSqlite(int code) { return Fail(ErrorFromSqlite(code)); }

// SQLite's count of the memory it takes locks a mutex on every allocation,
// and the program never reads it. It can be switched off only before
// SQLite starts: the first store to open does it.
void StopMemoryCounting() {
  static std::once_flag once;
  // sqlite3_config is not thread-safe, so call_once makes other threads that open a store wait
  // until it is done. If SQLite is already running, the call is refused and counting simply stays
  // on.
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

// Every object of a store's schema as one line (its type, name, table and
// creating statement), in name order.
[[nodiscard]] bool ReadSchema(const SqliteStore& store, std::vector<std::string>* objects) {
  // An index that SQLite makes for a constraint has no creating statement; json_array writes null
  // for it, so it still yields a comparable line.
  SqliteStatement select(store, "SELECT json_array(type, name, tbl_name, sql) FROM sqlite_schema ORDER BY name");
  objects->clear();
  std::optional<std::string> object;
  while (select.Step()) {
    if (!select.OptionalText(0, &object) || !object) return Fail(kErrorFileCorrupt);
    objects->push_back(std::move(*object));
  }
  // Step returns false both at the end and on a failure; only kErrorNoMoreItems proves that the
  // list is complete.
  return LastErrorCode() == kErrorNoMoreItems;
}

}  // namespace

SqliteStore::~SqliteStore() { Close(); }

void SqliteStore::Close() {
  // Closing a null handle does nothing, so Close may be called repeatedly. If a statement is still
  // alive, SQLite puts off freeing the connection until that statement is finalized.
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

bool SqliteStore::OpenFile(const std::string& path, int flags) {
  StopMemoryCounting();
  Close();
  m_path = path;
  // A connection is used by one thread at a time: it needs no lock of its own.
  const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still hands back a handle, which has to be closed as well.
    Close();
    return FailSqlite(rc);
  }
  sqlite3_extended_result_codes(m_db, 1);
  sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
  // The file comes from outside: nothing in it may run as the program's code
  // or reach past the file.
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  return true;
}

bool SqliteStore::Validate(const StoreFormat& format) {
  if (CheckFormat(format)) return true;
  // Kept before Close, so that the caller gets the error of the check and not one from the
  // cleanup.
  const uint32_t error = LastErrorCode();
  Close();
  // A statement that found no row where one must be: not a store either.
  return Fail(error == kErrorNoMoreItems ? kErrorFileCorrupt : error);
}

bool SqliteStore::CheckFormat(const StoreFormat& format) {
  const auto number = [this](const char* sql, int64_t* value) {
    SqliteStatement statement(*this, sql);
    return statement.Step() && statement.Int(0, INT32_MIN, INT32_MAX, value);
  };
  int64_t applicationId = 0;
  int64_t version = 0;
  // The cheap checks come first: two header numbers, then the schema, and only then the pass over
  // the pages.
  if (!number("PRAGMA application_id", &applicationId) || !number("PRAGMA user_version", &version)) return false;
  // SQLite returns the application id as a signed number: an id of 0xFFFFFFFF reads as -1 and
  // matches only after the cast.
  if (static_cast<uint32_t>(applicationId) != format.applicationId || version != format.version)
    return Fail(kErrorFileCorrupt);
  if (!CheckSchema(format)) return false;
  SqliteStatement check(*this, "PRAGMA quick_check");
  std::optional<std::string> result;
  // A sound file gives a single row, "ok"; otherwise the rows describe problems, so the first row
  // is enough to decide.
  if (!check.Step() || !check.OptionalText(0, &result)) return false;
  return result == kSoundResult || Fail(kErrorFileCorrupt);
}

bool SqliteStore::CheckSchema(const StoreFormat& format) {
  // The expected schema comes from running the format's own statements in a fresh in-memory
  // database. Both sides are then worded by the same SQLite library, and the lists can be compared
  // line by line.
  SqliteStore empty;
  std::vector<std::string> expected, found;
  if (!empty.OpenFile(kInMemory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) || !empty.Execute(format.schema) ||
      !ReadSchema(empty, &expected))
    return false;
  if (!ReadSchema(*this, &found)) return false;
  return found == expected || Fail(kErrorFileCorrupt);
}

bool SqliteStore::Open(const std::string& path, Access access, const StoreFormat& format,
                       const std::optional<StoreStamp>& proved) {
  Close();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail(errno == ENOENT ? kErrorFileNotFound : kErrorAccessDenied);
  if (!S_ISREG(st.st_mode)) return Fail(kErrorAccessDenied);
  const int flags = access == kRead ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  // The stamp is taken before the checks: a change while they run makes
  // the next look at the file check it again.
  if (!OpenFile(path, flags) || !Restamp()) return false;
  // An empty `proved` equals no stamp, so a call without one goes through Validate.
  return m_stamp == proved || Validate(format);
}

bool SqliteStore::OpenOrCreate(const std::string& path, const StoreFormat& format) {
  struct stat st {};
  // Only a missing path leads to creation. When stat fails for another reason, Open meets the
  // failure again and sets the error for it.
  if (::stat(path.c_str(), &st) == 0 || errno != ENOENT) return Open(path, kWrite, format);
  if (!OpenFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return false;
  const std::string marks =
      fmt::format("PRAGMA application_id = {}; PRAGMA user_version = {};", format.applicationId, format.version);
  // Schema and marks commit together, so another connection sees either no store or a whole one.
  // Restamp must follow COMMIT, since the commit changes the header, size and times.
  if (Execute("BEGIN") && Execute(format.schema) && Execute(marks.c_str()) && Execute("COMMIT") && Restamp())
    return true;
  const uint32_t error = LastErrorCode();
  Close();
  ::unlink(path.c_str());
  return Fail(error);
}

bool SqliteStore::TakeStamp(StoreStamp* stamp) const {
  struct stat st {};
  if (::stat(m_path.c_str(), &st) != 0) return Fail(errno == ENOENT ? kErrorFileNotFound : kErrorAccessDenied);
  stamp->device = st.st_dev;
  stamp->inode = st.st_ino;
  stamp->size = st.st_size;
  // Seconds and nanoseconds are joined into one number: 5 s and 7 ns give 5,000,000,007.
  stamp->modified = int64_t{st.st_mtim.tv_sec} * kNanosecondsPerSecond + st.st_mtim.tv_nsec;
  stamp->changed = int64_t{st.st_ctim.tv_sec} * kNanosecondsPerSecond + st.st_ctim.tv_nsec;
  sqlite3_file* file = nullptr;
  // The file object belongs to the connection and must not be closed here. Null methods mean that
  // SQLite has no open file behind it.
  if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return Fail(kErrorInvalidHandle);
  // A file shorter than a header reads as zeros past its end.
  const int rc = file->pMethods->xRead(file, stamp->header.data(), static_cast<int>(stamp->header.size()), 0);
  return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ || FailSqlite(rc);
}

bool SqliteStore::Unchanged() const {
  StoreStamp now;
  // The null check comes first because TakeStamp asks the handle for its file. A stamp that cannot
  // be taken counts as a change and leaves its error set.
  return m_db && TakeStamp(&now) && now == m_stamp;
}

bool SqliteStore::Restamp() { return TakeStamp(&m_stamp); }

bool SqliteStore::Execute(const char* sql) {
  const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK || FailSqlite(rc);
}

int64_t SqliteStore::LastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

int SqliteStore::Changes() const { return sqlite3_changes(m_db); }

SqliteStatement::SqliteStatement(const SqliteStore& store, const char* sql) {
  // A closed store has no handle to prepare with, so SQLite is not called and the statement stays
  // null.
  const int rc = store.Handle() ? sqlite3_prepare_v2(store.Handle(), sql, -1, &m_statement, nullptr) : SQLITE_MISUSE;
  m_prepared = rc == SQLITE_OK;
  // A constructor cannot return false, so the error is stored here and Ready sets it whenever the
  // statement is used.
  m_prepareError = m_prepared ? kErrorSuccess : (store.Handle() ? ErrorFromSqlite(rc) : kErrorInvalidHandle);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_statement); }

bool SqliteStatement::Ready() const { return m_prepared || Fail(m_prepareError); }

void SqliteStatement::BindInt(int index, int64_t value) { sqlite3_bind_int64(m_statement, index, value); }

void SqliteStatement::BindDouble(int index, double value) { sqlite3_bind_double(m_statement, index, value); }

void SqliteStatement::BindText(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away before Step.
  // Parameter indexes count from 1, while the column readers count from 0.
  sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::BindOptionalText(int index, const std::optional<std::string>& text) {
  if (text) {
    BindText(index, *text);
  } else {
    BindNull(index);
  }
}

void SqliteStatement::BindBlob(int index, const std::vector<uint8_t>& bytes) {
  sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

void SqliteStatement::BindNull(int index) { sqlite3_bind_null(m_statement, index); }

bool SqliteStatement::Step() {
  if (!Ready()) return false;
  const int rc = sqlite3_step(m_statement);
  if (rc == SQLITE_ROW) return true;
  return rc == SQLITE_DONE ? Fail(kErrorNoMoreItems) : FailSqlite(rc);
}

bool SqliteStatement::Run() {
  // A returned row also counts as success, but the statement is then stepped no further.
  if (Step()) return true;
  return LastErrorCode() == kErrorNoMoreItems;
}

void SqliteStatement::Reset() {
  // Resetting alone would keep the old values bound; after the clearing, each parameter is NULL
  // until it is bound again.
  sqlite3_reset(m_statement);
  sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::StoredType(int column) const { return sqlite3_column_type(m_statement, column); }

bool SqliteStatement::IsNull(int column) const { return StoredType(column) == SQLITE_NULL; }

bool SqliteStatement::Int(int column, int64_t min, int64_t max, int64_t* value) const {
  // The type is checked before reading because SQLite converts silently: the text "12" would
  // otherwise come back as the number 12.
  if (StoredType(column) != SQLITE_INTEGER) return Fail(kErrorFileCorrupt);
  *value = sqlite3_column_int64(m_statement, column);
  // The bounds are inclusive. An out-of-range number has already been written to *value, so use it
  // only after true.
  return (*value >= min && *value <= max) || Fail(kErrorFileCorrupt);
}

bool SqliteStatement::OptionalInt(int column, int64_t min, int64_t max, std::optional<int64_t>* value) const {
  // Cleared first, so NULL gives true with an empty value, and a failure leaves no value from an
  // earlier row.
  value->reset();
  if (IsNull(column)) return true;
  int64_t number = 0;
  if (!Int(column, min, max, &number)) return false;
  *value = number;
  return true;
}

bool SqliteStatement::Double(int column, double* value) const {
  // An integer is refused too, even though SQLite could convert it.
  if (StoredType(column) != SQLITE_FLOAT) return Fail(kErrorFileCorrupt);
  *value = sqlite3_column_double(m_statement, column);
  return true;
}

bool SqliteStatement::OptionalText(int column, std::optional<std::string>* text) const {
  text->reset();
  const int type = StoredType(column);
  if (type == SQLITE_NULL) return true;
  if (type != SQLITE_TEXT) return Fail(kErrorFileCorrupt);
  // The text is fetched before its byte count, so the count belongs to the UTF-8 form. Using the
  // count also keeps zero bytes inside the text.
  const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
  *text = std::string(chars ? chars : "", static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
  return true;
}

bool SqliteStatement::Blob(int column, std::vector<uint8_t>* bytes) const {
  if (StoredType(column) != SQLITE_BLOB) return Fail(kErrorFileCorrupt);
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(m_statement, column));
  // A zero-length blob comes back as a null pointer with a count of 0, which leaves the vector
  // empty.
  bytes->assign(data, data + sqlite3_column_bytes(m_statement, column));
  return true;
}

}  // namespace platform::host
