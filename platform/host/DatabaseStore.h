#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Database.h"

namespace platform::host {

class SqliteStore;

// The object-store databases of a device folder: the SQLite store
// databases.db with a row per database, per record and per property. It
// holds the store's format and all of its SQL; the readers run on a
// connection the caller owns, so that each open database has its own.
// A missing file holds no database. Failures return false with the last
// error of SqliteStore or of the platform's Database calls.
class DatabaseStore {
 public:
  explicit DatabaseStore(std::string path) : m_path(std::move(path)) {}

  const std::string& Path() const { return m_path; }

  // Opens a read-only connection.
  bool Connect(SqliteStore* connection) const;

  // Databases of a type (0: every type), in creation order.
  static bool List(const SqliteStore& connection, uint32_t type, std::vector<ObjectId>* databases);
  // Both false with kErrorInvalidParameter when no database has the identifier.
  static bool Exists(const SqliteStore& connection, ObjectId database);
  static bool Info(const SqliteStore& connection, ObjectId database, DatabaseInfo* info);
  // The record `skip` places after `from` (before the first when `from`
  // is 0), or before it when not forward; kErrorNoMoreItems when there is
  // none, kErrorFileCorrupt when the store's index answers out of order.
  static bool FindRecord(const SqliteStore& connection, ObjectId database, ObjectId from, bool forward,
                         uint32_t skip, ObjectId* record);
  static bool ReadRecord(const SqliteStore& connection, ObjectId record, std::vector<PropertyValue>* properties);

  // Adds a database with its records (building devices, tests), creating
  // the store when missing. info's record count and size are not stored
  // but counted; the new identifier is returned.
  bool Add(const DatabaseInfo& info, const std::vector<std::vector<PropertyValue>>& records,
           ObjectId* database) const;

 private:
  std::string m_path;
};

}  // namespace platform::host
