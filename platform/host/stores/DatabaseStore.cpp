#include "platform/host/stores/DatabaseStore.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Text.h"

namespace platform::host {

namespace {

const StoreFormat kFormat = {
    0x4B4C4442,  // "KLDB"
    1,
    "CREATE TABLE database ("
    "  oid INTEGER PRIMARY KEY CHECK (oid BETWEEN 1 AND 4294967295),"
    "  name TEXT NOT NULL,"
    "  type INTEGER NOT NULL DEFAULT 0,"
    "  flags INTEGER NOT NULL DEFAULT 0,"
    "  modified INTEGER NOT NULL DEFAULT 0"  // file time
    ") STRICT;"
    "CREATE TABLE sort_order ("
    "  database INTEGER NOT NULL REFERENCES database (oid),"
    "  position INTEGER NOT NULL CHECK (position BETWEEN 0 AND 3),"
    "  propid INTEGER NOT NULL,"
    "  flags INTEGER NOT NULL DEFAULT 0,"
    "  PRIMARY KEY (database, position)"
    ") STRICT;"
    "CREATE TABLE record ("
    "  oid INTEGER PRIMARY KEY CHECK (oid BETWEEN 1 AND 4294967295),"
    "  database INTEGER NOT NULL REFERENCES database (oid)"
    ") STRICT;"
    "CREATE INDEX record_by_database ON record (database, oid);"
    "CREATE TABLE property ("
    "  record INTEGER NOT NULL REFERENCES record (oid),"
    "  position INTEGER NOT NULL,"
    "  propid INTEGER NOT NULL,"
    "  flags INTEGER NOT NULL DEFAULT 0,"
    "  value ANY,"  // as the property's type says; NULL for an absent property
    "  PRIMARY KEY (record, position)"
    ") STRICT;",
};

// What a property takes in a database: its identifier, length, flags and
// an 8-byte value, plus the text (UTF-16 with its NUL) or the bytes.
constexpr uint64_t kPropertyBytes = 16;
constexpr uint64_t kUtf16UnitBytes = 2;
constexpr uint16_t kMaxRecordCount = UINT16_MAX;
constexpr int64_t kMaxFileTime = INT64_MAX;  // what an SQLite integer holds

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

// Reads the value column of a property row; false (kErrorFileCorrupt) for
// a value that does not fit the property's type.
[[nodiscard]] bool ReadValue(const SqliteStatement& row, int column, PropertyValue* value) {
  if (value->wFlags & kPropertyNotFound) return true;
  int64_t number = 0;
  switch (PropertyTypeOf(value->propid)) {
    case kCevtI2:
      if (!row.Int(column, INT16_MIN, INT16_MAX, &number)) return false;
      value->iVal = static_cast<int16_t>(number);
      return true;
    case kCevtI4:
      if (!row.Int(column, INT32_MIN, INT32_MAX, &number)) return false;
      value->lVal = static_cast<int32_t>(number);
      return true;
    case kCevtR8:
      return row.Double(column, &value->dblVal);
    case kCevtBool:
      if (!row.Int(column, 0, UINT32_MAX, &number)) return false;
      value->boolVal = static_cast<uint32_t>(number);
      return true;
    case kCevtUi2:
      if (!row.Int(column, 0, UINT16_MAX, &number)) return false;
      value->uiVal = static_cast<uint16_t>(number);
      return true;
    case kCevtUi4:
      if (!row.Int(column, 0, UINT32_MAX, &number)) return false;
      value->ulVal = static_cast<uint32_t>(number);
      return true;
    case kCevtLpwstr:
      return row.OptionalText(column, &value->lpwstr);
    case kCevtFiletime:
      if (!row.Int(column, 0, kMaxFileTime, &number)) return false;
      value->filetime = static_cast<FileTime>(number);
      return true;
    case kCevtBlob:
      return row.Blob(column, &value->blob);
    default:
      return true;  // a type this layer does not know carries no value
  }
}

void BindValue(SqliteStatement* insert, int index, const PropertyValue& value) {
  if (value.wFlags & kPropertyNotFound) return insert->BindNull(index);
  switch (PropertyTypeOf(value.propid)) {
    case kCevtI2: return insert->BindInt(index, value.iVal);
    case kCevtI4: return insert->BindInt(index, value.lVal);
    case kCevtR8: return insert->BindDouble(index, value.dblVal);
    case kCevtBool: return insert->BindInt(index, value.boolVal);
    case kCevtUi2: return insert->BindInt(index, value.uiVal);
    case kCevtUi4: return insert->BindInt(index, value.ulVal);
    case kCevtLpwstr: return insert->BindOptionalText(index, value.lpwstr);
    case kCevtFiletime:
      return insert->BindInt(index, static_cast<int64_t>(std::min<FileTime>(value.filetime, kMaxFileTime)));
    case kCevtBlob: return insert->BindBlob(index, value.blob);
    default: return insert->BindNull(index);
  }
}

// The bytes the properties of a database's records take.
[[nodiscard]] bool CountSize(const SqliteStore& connection, ObjectId database, uint64_t* bytes) {
  SqliteStatement values(connection,
                         "SELECT property.value FROM property JOIN record ON property.record = record.oid"
                         " WHERE record.database = ?1");
  values.BindInt(1, database);
  *bytes = 0;
  while (values.Step()) {
    *bytes += kPropertyBytes;
    std::optional<std::string> text;
    std::vector<uint8_t> blob;
    if (values.StoredType(0) == SQLITE_TEXT && values.OptionalText(0, &text)) {
      *bytes += (Utf16Length(*text) + 1) * kUtf16UnitBytes;
    } else if (values.StoredType(0) == SQLITE_BLOB && values.Blob(0, &blob)) {
      *bytes += blob.size();
    }
  }
  return LastErrorCode() == kErrorNoMoreItems;
}

[[nodiscard]] bool CountRecords(const SqliteStore& connection, ObjectId database, int64_t* count) {
  SqliteStatement select(connection, "SELECT count(*) FROM record WHERE database = ?1");
  select.BindInt(1, database);
  return select.Step() && select.Int(0, 0, INT64_MAX, count);
}

[[nodiscard]] bool ReadSortOrders(const SqliteStore& connection, ObjectId database, std::vector<SortOrder>* orders) {
  SqliteStatement select(connection, "SELECT propid, flags FROM sort_order WHERE database = ?1 ORDER BY position");
  select.BindInt(1, database);
  orders->clear();
  int64_t propid = 0, flags = 0;
  while (select.Step()) {
    if (!select.Int(0, 0, UINT32_MAX, &propid) || !select.Int(1, 0, UINT32_MAX, &flags)) return false;
    orders->push_back({static_cast<uint32_t>(propid), static_cast<uint32_t>(flags)});
  }
  return LastErrorCode() == kErrorNoMoreItems;
}

// Databases and records draw their identifiers from one sequence.
[[nodiscard]] bool LastObjectId(const SqliteStore& store, ObjectId* oid) {
  SqliteStatement last(store,
                       "SELECT max(coalesce((SELECT max(oid) FROM database), 0),"
                       " coalesce((SELECT max(oid) FROM record), 0))");
  int64_t value = 0;
  if (!last.Step() || !last.Int(0, 0, UINT32_MAX, &value)) return false;
  *oid = static_cast<ObjectId>(value);
  return true;
}

[[nodiscard]] bool InsertDatabase(const SqliteStore& store, ObjectId oid, const DatabaseInfo& info) {
  SqliteStatement insert(store,
                         "INSERT INTO database (oid, name, type, flags, modified) VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.BindInt(1, oid);
  insert.BindText(2, info.strName);
  insert.BindInt(3, info.dwType);
  insert.BindInt(4, info.dwFlags);
  insert.BindInt(5, static_cast<int64_t>(std::min<FileTime>(info.ftLastModified, kMaxFileTime)));
  if (!insert.Run()) return false;
  SqliteStatement sort(store,
                       "INSERT INTO sort_order (database, position, propid, flags) VALUES (?1, ?2, ?3, ?4)");
  for (size_t i = 0; i < info.sortOrders.size(); ++i) {
    sort.Reset();
    sort.BindInt(1, oid);
    sort.BindInt(2, static_cast<int64_t>(i));
    sort.BindInt(3, info.sortOrders[i].propid);
    sort.BindInt(4, info.sortOrders[i].dwFlags);
    if (!sort.Run()) return false;
  }
  return true;
}

[[nodiscard]] bool InsertRecord(const SqliteStore& store, ObjectId database, ObjectId record,
                                const std::vector<PropertyValue>& properties) {
  SqliteStatement insert(store, "INSERT INTO record (oid, database) VALUES (?1, ?2)");
  insert.BindInt(1, record);
  insert.BindInt(2, database);
  if (!insert.Run()) return false;
  SqliteStatement property(store,
                           "INSERT INTO property (record, position, propid, flags, value)"
                           " VALUES (?1, ?2, ?3, ?4, ?5)");
  for (size_t p = 0; p < properties.size(); ++p) {
    property.Reset();
    property.BindInt(1, record);
    property.BindInt(2, static_cast<int64_t>(p));
    property.BindInt(3, properties[p].propid);
    property.BindInt(4, properties[p].wFlags);
    BindValue(&property, 5, properties[p]);
    if (!property.Run()) return false;
  }
  return true;
}

}  // namespace

bool DatabaseStore::Connect(SqliteStore* connection) const {
  std::optional<StoreStamp> proved;
  {
    const std::lock_guard lock(m_mutex);
    proved = m_proved;
  }
  if (!connection->Open(m_path, SqliteStore::kRead, kFormat, proved)) return false;
  const std::lock_guard lock(m_mutex);
  m_proved = connection->Stamp();
  return true;
}

void DatabaseStore::DropCaches() const {
  const std::lock_guard lock(m_mutex);
  m_proved.reset();
}

bool DatabaseStore::List(const SqliteStore& connection, uint32_t type, std::vector<ObjectId>* databases) {
  SqliteStatement select(connection, "SELECT oid FROM database WHERE ?1 = 0 OR type = ?1 ORDER BY oid");
  select.BindInt(1, type);
  databases->clear();
  int64_t oid = 0;
  while (select.Step()) {
    if (!select.Int(0, 1, UINT32_MAX, &oid)) return false;
    databases->push_back(static_cast<ObjectId>(oid));
  }
  return LastErrorCode() == kErrorNoMoreItems;
}

bool DatabaseStore::Exists(const SqliteStore& connection, ObjectId database) {
  SqliteStatement select(connection, "SELECT 1 FROM database WHERE oid = ?1");
  select.BindInt(1, database);
  return select.Step() || Fail(LastErrorCode() == kErrorNoMoreItems ? kErrorInvalidParameter : LastErrorCode());
}

bool DatabaseStore::Info(const SqliteStore& connection, ObjectId database, DatabaseInfo* info, bool withSize) {
  SqliteStatement select(connection, "SELECT name, type, flags, modified FROM database WHERE oid = ?1");
  select.BindInt(1, database);
  if (!select.Step()) return Fail(LastErrorCode() == kErrorNoMoreItems ? kErrorInvalidParameter : LastErrorCode());
  std::optional<std::string> name;
  int64_t type = 0, flags = 0, modified = 0, records = 0;
  uint64_t size = 0;
  if (!select.OptionalText(0, &name) || !name || !select.Int(1, 0, UINT32_MAX, &type) ||
      !select.Int(2, 0, UINT32_MAX, &flags) || !select.Int(3, 0, kMaxFileTime, &modified))
    return Fail(kErrorFileCorrupt);
  DatabaseInfo result;
  if (!CountRecords(connection, database, &records) || (withSize && !CountSize(connection, database, &size)) ||
      !ReadSortOrders(connection, database, &result.sortOrders))
    return false;
  result.strName = std::move(*name);
  result.dwType = static_cast<uint32_t>(type);
  result.dwFlags = static_cast<uint32_t>(flags);
  result.ftLastModified = static_cast<FileTime>(modified);
  result.wNumRecords = static_cast<uint16_t>(std::min<int64_t>(records, kMaxRecordCount));
  result.dwSize = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
  *info = std::move(result);
  return true;
}

DatabaseStore::Reader::Reader(const SqliteStore& connection)
    : m_forward(connection, "SELECT oid FROM record WHERE database = ?1 AND oid > ?2 ORDER BY oid LIMIT 1 OFFSET ?3"),
      m_backward(connection,
                 "SELECT oid FROM record WHERE database = ?1 AND oid < ?2 ORDER BY oid DESC LIMIT 1 OFFSET ?3"),
      m_onward(connection, "SELECT oid FROM record WHERE database = ?1 AND oid > ?2 ORDER BY oid"),
      m_properties(connection, "SELECT propid, flags, value FROM property WHERE record = ?1 ORDER BY position") {}

bool DatabaseStore::Reader::FindRecord(ObjectId database, ObjectId from, bool forward, uint32_t skip, bool keep,
                                       ObjectId* record) {
  if (m_kept && forward && skip == 0 && database == m_keptDatabase && from == m_keptRecord)
    return StepOn(from, record);
  Release();
  SqliteStatement& select = forward ? m_forward : m_backward;
  select.BindInt(1, database);
  select.BindInt(2, from);
  select.BindInt(3, skip);
  int64_t oid = 0;
  const bool found = select.Step() && select.Int(0, 1, UINT32_MAX, &oid);
  select.Reset();  // keeps the last error
  if (!found) return false;
  // A damaged index can answer with a record that does not lie past the one
  // asked from; a walk that took it would go round in a circle.
  if (forward ? oid <= int64_t{from} : oid >= int64_t{from}) return Fail(kErrorFileCorrupt);
  *record = static_cast<ObjectId>(oid);
  if (keep && forward) {
    m_onward.BindInt(1, database);
    m_onward.BindInt(2, *record);
    m_kept = true;
    m_keptDatabase = database;
    m_keptRecord = *record;
  }
  return true;
}

bool DatabaseStore::Reader::StepOn(ObjectId from, ObjectId* record) {
  int64_t oid = 0;
  if (!m_onward.Step() || !m_onward.Int(0, 1, UINT32_MAX, &oid)) {
    Release();  // keeps the last error
    return false;
  }
  if (oid <= int64_t{from}) {
    Release();
    return Fail(kErrorFileCorrupt);
  }
  *record = m_keptRecord = static_cast<ObjectId>(oid);
  return true;
}

void DatabaseStore::Reader::Release() {
  m_onward.Reset();
  m_kept = false;
}

bool DatabaseStore::Reader::ReadRecord(ObjectId record, std::vector<PropertyValue>* properties) {
  SqliteStatement& select = m_properties;
  select.BindInt(1, record);
  properties->clear();
  const bool read = [&] {
    int64_t propid = 0, flags = 0;
    while (select.Step()) {
      PropertyValue value;
      if (!select.Int(0, 0, UINT32_MAX, &propid) || !select.Int(1, 0, UINT16_MAX, &flags)) return false;
      value.propid = static_cast<uint32_t>(propid);
      value.wFlags = static_cast<uint16_t>(flags);
      if (!ReadValue(select, 2, &value)) return false;
      properties->push_back(std::move(value));
    }
    return LastErrorCode() == kErrorNoMoreItems;
  }();
  select.Reset();  // keeps the last error
  return read;
}

bool DatabaseStore::Add(const DatabaseInfo& info, const std::vector<std::vector<PropertyValue>>& records,
                        ObjectId* database) const {
  // A database may hold more records than its 16-bit count shows.
  if (info.sortOrders.size() > kMaxSortOrders) return Fail(kErrorInvalidParameter);
  SqliteStore store;
  if (!store.OpenOrCreate(m_path, kFormat) || !store.Execute("BEGIN")) return false;
  ObjectId oid = 0;
  bool added = LastObjectId(store, &oid);
  if (added && oid >= UINT32_MAX - records.size()) added = Fail(kErrorDiskFull);  // no identifiers left
  if (added) added = InsertDatabase(store, *database = ++oid, info);
  for (size_t r = 0; added && r < records.size(); ++r) added = InsertRecord(store, *database, ++oid, records[r]);
  if (added && store.Execute("COMMIT")) return true;
  const uint32_t error = LastErrorCode();
  // The first error is the one to tell; a transaction that cannot be rolled
  // back ends with the connection, which leaves the store as it was.
  (void)store.Execute("ROLLBACK");
  return Fail(error);
}

}  // namespace platform::host
