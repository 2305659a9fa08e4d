#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Database.h"
#include "platform/host/stores/SqliteStore.h"

namespace platform::host {

// The object-store databases of a device folder: the SQLite store
// databases.db with a row per database, per record and per property. It
// holds the store's format and all of its SQL; the readers run on a
// connection the caller owns, so that each open database has its own.
// A missing file holds no database. Failures return false with the last
// error of SqliteStore or of the platform's Database calls.
class DatabaseStore {
 public:
  // The statements of a walk over the records of one connection, prepared
  // once for all its steps.
  class Reader {
   public:
    explicit Reader(const SqliteStore& connection);

    // The record `skip` places after `from` (before the first when `from`
    // is 0), or before it when not forward; kErrorNoMoreItems when there
    // is none, kErrorFileCorrupt when the store's index answers out of
    // order. Within a read transaction the walk may keep its place
    // (`keep`), so that each step to the next record is one step of a
    // statement instead of a search; Release lets go of it before the
    // transaction ends.
    [[nodiscard]] bool FindRecord(ObjectId database, ObjectId from, bool forward, uint32_t skip, bool keep,
                                  ObjectId* record);
    void Release();
    [[nodiscard]] bool ReadRecord(ObjectId record, std::vector<PropertyValue>* properties);

   private:
    // The next step of the kept place: the record after `from`.
    bool StepOn(ObjectId from, ObjectId* record);

    SqliteStatement m_forward;
    SqliteStatement m_backward;
    SqliteStatement m_onward;  // every record after one, kept at the walk's place
    bool m_kept = false;
    ObjectId m_keptDatabase = 0;
    ObjectId m_keptRecord = 0;  // the record m_onward last gave
    SqliteStatement m_properties;
  };

  explicit DatabaseStore(std::string path) : m_path(std::move(path)) {}

  const std::string& Path() const { return m_path; }

  // Opens a read-only connection. The file is proved sound once while it
  // keeps its stamp, whichever connection (and thread) opened it.
  [[nodiscard]] bool Connect(SqliteStore* connection) const;

  // Databases of a type (0: every type), in creation order.
  [[nodiscard]] static bool List(const SqliteStore& connection, uint32_t type, std::vector<ObjectId>* databases);
  // Both false with kErrorInvalidParameter when no database has the identifier.
  static bool Exists(const SqliteStore& connection, ObjectId database);
  // The size costs a read of every property of the database: it is
  // counted only withSize (else dwSize is 0).
  [[nodiscard]] static bool Info(const SqliteStore& connection, ObjectId database, DatabaseInfo* info,
                                 bool withSize = true);

  // Forgets that the file was proved sound (soft reset): the next
  // connection proves it afresh.
  void DropCaches() const;

  // Adds a database with its records (building devices, tests), creating
  // the store when missing. info's record count and size are not stored
  // but counted; the new identifier is returned.
  [[nodiscard]] bool Add(const DatabaseInfo& info, const std::vector<std::vector<PropertyValue>>& records,
                         ObjectId* database) const;

 private:
  std::string m_path;
  mutable std::mutex m_mutex;
  mutable std::optional<StoreStamp> m_proved;  // the stamp the file was last proved sound at
};

}  // namespace platform::host
