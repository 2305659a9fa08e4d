// The object-store database service of the device, served by the database
// store of the open host device. Each open database keeps a read-only
// connection of its own.

#include "platform/Database.h"

#include <chrono>
#include <cstdlib>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/stores/SqliteStore.h"

namespace platform {

namespace {

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

// Opens a connection to the current device's store; false with
// kErrorNotReady without a device, the hook's error when the request is to
// fail, and kErrorFileNotFound when the device has no store.
[[nodiscard]] bool Connect(std::string_view request, host::SqliteStore* connection) {
  uint32_t error = 0;
  if (TestHooks::ShouldFail(request, &error)) return Fail(error);
  host::HostDevice* device = host::HostDevice::Current();
  return device ? device->Databases().Connect(connection) : Fail(kErrorNotReady);
}

}  // namespace

DatabaseFind::DatabaseFind() = default;
DatabaseFind::~DatabaseFind() = default;

bool DatabaseFind::First(uint32_t type, ObjectId* database) {
  m_databases.clear();
  m_next = 0;
  host::SqliteStore connection;
  if (Connect("DatabaseFind::First", &connection)) {
    if (!host::DatabaseStore::List(connection, type, &m_databases)) return false;
  } else if (LastErrorCode() != kErrorFileNotFound) {
    return false;
  }
  return Next(database);
}

bool DatabaseFind::Next(ObjectId* database) {
  if (m_next >= m_databases.size()) return Fail(kErrorNoMoreItems);
  *database = m_databases[m_next++];
  return true;
}

// How long an open database holds its read transaction before it lets
// other programs write.
constexpr auto kReadHold = std::chrono::milliseconds(250);

struct Database::Impl {
  // With reads held: starts the read transaction, or starts it again once
  // it was held for kReadHold, proving a file that changed meanwhile.
  bool Hold();

  host::SqliteStore connection;
  std::unique_ptr<host::DatabaseStore::Reader> reader;  // on connection
  bool hold = false;     // HoldReads was asked for
  bool holding = false;  // the read transaction is open
  std::chrono::steady_clock::time_point since;
  ObjectId database = 0;
  ObjectId current = 0;  // 0: no current record (an empty database)
  uint32_t index = 0;
};

bool Database::Impl::Hold() {
  if (!hold) return true;
  const auto now = std::chrono::steady_clock::now();
  if (holding && now - since < kReadHold) return true;
  if (holding) {
    reader->Release();
    if (!connection.Execute("COMMIT")) return false;
  }
  holding = false;
  if (!reader || !connection.Unchanged()) {
    reader.reset();
    host::HostDevice* device = host::HostDevice::Current();
    if (!device) return Fail(kErrorNotReady);
    if (!device->Databases().Connect(&connection)) return false;
    reader = std::make_unique<host::DatabaseStore::Reader>(connection);
  }
  if (!connection.Execute("BEGIN")) return false;
  holding = true;
  since = now;
  return true;
}

Database::Database() = default;
Database::~Database() = default;

bool Database::GetInfo(ObjectId database, DatabaseInfo* info) {
  host::SqliteStore connection;
  if (!Connect("Database::GetInfo", &connection))
    return Fail(LastErrorCode() == kErrorFileNotFound ? kErrorInvalidParameter : LastErrorCode());
  return host::DatabaseStore::Info(connection, database, info);
}

bool Database::Open(ObjectId database) {
  Close();
  auto impl = std::make_unique<Impl>();
  if (!Connect("Database::Open", &impl->connection))
    return Fail(LastErrorCode() == kErrorFileNotFound ? kErrorInvalidParameter : LastErrorCode());
  impl->reader = std::make_unique<host::DatabaseStore::Reader>(impl->connection);
  if (!host::DatabaseStore::Exists(impl->connection, database)) return false;
  impl->database = database;
  if (!impl->reader->FindRecord(database, 0, true, 0, false, &impl->current) && LastErrorCode() != kErrorNoMoreItems)
    return false;
  m_impl = std::move(impl);
  return true;
}

bool Database::IsOpen() const { return m_impl != nullptr; }

void Database::Close() { m_impl.reset(); }

bool Database::Seek(SeekType how, int32_t offset, ObjectId* record, uint32_t* index) {
  uint32_t error = 0;
  if (TestHooks::ShouldFail("Database::Seek", &error)) return Fail(error);
  if (!m_impl) return Fail(kErrorInvalidHandle);
  Impl& db = *m_impl;
  const bool fromStart = how == kSeekBeginning;
  const int64_t target = (fromStart ? 0 : int64_t{db.index}) + offset;
  if (target < 0 || (!fromStart && db.current == 0)) return Fail(kErrorNoMoreItems);
  ObjectId found = db.current;
  if (fromStart || offset != 0) {
    // The start lies before the first record, one step from it.
    const int64_t distance = fromStart ? int64_t{offset} + 1 : std::abs(int64_t{offset});
    if (!db.Hold() || !db.reader->FindRecord(db.database, fromStart ? 0 : db.current, fromStart || offset > 0,
                                             static_cast<uint32_t>(distance - 1), db.holding, &found))
      return false;
  }
  db.current = found;
  db.index = static_cast<uint32_t>(target);
  *record = found;
  if (index) *index = db.index;
  return true;
}

bool Database::ReadRecord(ObjectId* record, std::vector<PropertyValue>* properties) {
  uint32_t error = 0;
  if (TestHooks::ShouldFail("Database::ReadRecord", &error)) return Fail(error);
  if (!m_impl) return Fail(kErrorInvalidHandle);
  if (m_impl->current == 0) return Fail(kErrorNoMoreItems);
  if (!m_impl->Hold() || !m_impl->reader->ReadRecord(m_impl->current, properties)) return false;
  *record = m_impl->current;
  return true;
}

bool Database::ReadInfo(DatabaseInfo* info, bool withSize) {
  uint32_t error = 0;
  if (TestHooks::ShouldFail("Database::GetInfo", &error)) return Fail(error);
  if (!m_impl) return Fail(kErrorInvalidHandle);
  return m_impl->Hold() && host::DatabaseStore::Info(m_impl->connection, m_impl->database, info, withSize);
}

bool Database::HoldReads() {
  if (!m_impl) return Fail(kErrorInvalidHandle);
  m_impl->hold = true;
  return m_impl->Hold();
}

}  // namespace platform
