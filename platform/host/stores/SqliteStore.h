#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::host {

// What makes an SQLite file one of the device's stores: the application
// id and version in its header, and the statements that create it empty.
struct StoreFormat {
  uint32_t applicationId;
  int version;
  const char* schema;
};

// What tells a store file that changed from one that did not: which file
// the path names, its size and times, and the header in which SQLite counts
// every change it commits (and keeps the schema's version and the store's
// marks). Equal stamps mean nothing wrote the file in between, save a
// program other than SQLite that kept its size and header within one tick
// of the file clock.
struct StoreStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified = 0;  // nanoseconds
  int64_t changed = 0;   // nanoseconds
  std::array<uint8_t, 100> header{};

  bool operator==(const StoreStamp&) const = default;
};

// One connection to a store file of the device folder. A file is used only
// after it proved to be a sound store of the expected format, so a damaged
// or foreign file is refused whole and never written. Proving it reads the
// whole file, so a connection is kept while the file keeps the stamp it
// was proved at: Unchanged tells when to open it again. SQL comes from the
// program's own constants; values are always bound, never spliced in.
// Failures return false and set the last error: kErrorFileNotFound for a
// missing file, kErrorFileCorrupt for a file that is not a sound store of
// the format, and the nearest device error for everything else.
class SqliteStore {
 public:
  enum Access { kRead, kWrite };

  SqliteStore() = default;
  ~SqliteStore();
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  // Opens an existing store. A file that still has the stamp `proved`
  // (one this process proved sound before) is not checked again.
  [[nodiscard]] bool Open(const std::string& path, Access access, const StoreFormat& format,
                          const std::optional<StoreStamp>& proved = std::nullopt);
  // Opens the store for writing, creating it empty when the file is missing.
  [[nodiscard]] bool OpenOrCreate(const std::string& path, const StoreFormat& format);
  bool IsOpen() const { return m_db != nullptr; }
  void Close();

  // The stamp the file had when this connection proved it sound, or when
  // it last wrote to it.
  const StoreStamp& Stamp() const { return m_stamp; }
  // Whether the path still names the file of this connection with that
  // stamp: false once another program wrote it, replaced or removed it.
  // Costs a stat and a read of the header.
  bool Unchanged() const;
  // Takes the stamp again after this connection's own write.
  [[nodiscard]] bool Restamp();

  // Runs constant SQL without results (transactions).
  [[nodiscard]] bool Execute(const char* sql);
  int64_t LastInsertRowId() const;
  // Rows changed by the last statement.
  int Changes() const;

  sqlite3* Handle() const { return m_db; }

 private:
  [[nodiscard]] bool OpenFile(const std::string& path, int flags);
  // The stamp of the file at the path, its header read through this
  // connection's own file (a file of our own would drop SQLite's locks
  // when closed).
  [[nodiscard]] bool TakeStamp(StoreStamp* stamp) const;
  // Closes the file unless CheckFormat passes.
  [[nodiscard]] bool Validate(const StoreFormat& format);
  // The header marks, the schema, and a quick check of every page.
  [[nodiscard]] bool CheckFormat(const StoreFormat& format);
  // The schema must be the format's own, object for object: a view, a
  // trigger or a table of another shape under one of its names would change
  // what the program's statements do, and how long they run (a recursive
  // view never ends).
  [[nodiscard]] bool CheckSchema(const StoreFormat& format);

  sqlite3* m_db = nullptr;
  std::string m_path;
  StoreStamp m_stamp;
};

// A prepared statement of a store. Column readers check the stored type:
// a value of another type than the store's format allows makes the store
// damaged (kErrorFileCorrupt).
class SqliteStatement {
 public:
  SqliteStatement(const SqliteStore& store, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // false (with the last error) when the statement could not be prepared.
  bool Ready() const;

  void BindInt(int index, int64_t value);
  void BindDouble(int index, double value);
  void BindText(int index, std::string_view text);
  void BindOptionalText(int index, const std::optional<std::string>& text);
  void BindBlob(int index, const std::vector<uint8_t>& bytes);
  void BindNull(int index);

  // true with a row; false at the end (last error kErrorNoMoreItems) or on
  // a failure (its error).
  bool Step();
  // Runs a statement without results; false with the last error.
  [[nodiscard]] bool Run();
  void Reset();

  int StoredType(int column) const;  // SQLITE_INTEGER, SQLITE_TEXT, ...
  bool IsNull(int column) const;
  // false (kErrorFileCorrupt) unless the column holds such a value.
  [[nodiscard]] bool Int(int column, int64_t min, int64_t max, int64_t* value) const;
  [[nodiscard]] bool OptionalInt(int column, int64_t min, int64_t max, std::optional<int64_t>* value) const;
  [[nodiscard]] bool Double(int column, double* value) const;
  [[nodiscard]] bool OptionalText(int column, std::optional<std::string>* text) const;
  [[nodiscard]] bool Blob(int column, std::vector<uint8_t>* bytes) const;

 private:
  sqlite3_stmt* m_statement = nullptr;
  bool m_prepared = false;
  uint32_t m_prepareError = 0;
};

}  // namespace platform::host
