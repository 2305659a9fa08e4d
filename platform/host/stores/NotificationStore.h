#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Notifications.h"
#include "platform/host/stores/SqliteStore.h"

namespace platform::host {

// The notification queue of a device folder: the SQLite store
// notifications.db, one row per notification, its handle the row's key
// (which SQLite never hands out twice). A missing file is an empty queue.
// The store keeps one connection, proved sound when it opened and opened
// (and proved) again whenever the file changed since: another program may
// write it at any time. The queue is read whole with one query, and its
// notifications are handed out from that reading for as long as the file
// stays unchanged; each call looks at the file first, except a read that
// follows a read of the same notification (its size, then its content, as
// the service is asked): the two are answered as one. Calls may come from
// any thread. Failures return false with the last error of SqliteStore.
class NotificationStore {
 public:
  explicit NotificationStore(std::string path) : m_path(std::move(path)) {}

  const std::string& Path() const { return m_path; }

  bool Handles(std::vector<uint32_t>* handles) const;
  // kErrorInvalidHandle when no notification has the handle.
  [[nodiscard]] bool Read(uint32_t handle, NotificationInfo* info) const;
  [[nodiscard]] bool Clear(uint32_t handle) const;

  // Registers a notification (building devices, tests), creating the store
  // when missing; info.hNotification is ignored and the new handle returned.
  [[nodiscard]] bool Add(const NotificationInfo& info, uint32_t* handle) const;

  // Forgets the kept connection and what it read (soft reset): the next
  // call opens and proves the file afresh.
  void DropCaches() const;

  // The bytes the device lays the notification out in.
  static uint32_t SizeOf(const NotificationInfo& info);

 private:
  // One notification as read; a row that does not read soundly has no
  // info, and only its own reads fail.
  struct Entry {
    uint32_t handle = 0;
    std::optional<NotificationInfo> info;
  };

  // The kept connection with at least the access asked for; nullptr (last
  // error set) when the file is not a sound store, or missing and not
  // to be created.
  SqliteStore* Connection(SqliteStore::Access access, bool create) const;
  // The queue as the file holds it now, in handle order; nullptr (last
  // error set) when it cannot be read. A missing file is an empty queue.
  const std::vector<Entry>* Queue() const;
  // Looks a handle up in a queue as read; a null queue (one that could not
  // be read) fails with the last error as it stands.
  [[nodiscard]] static bool Find(const std::vector<Entry>* queue, uint32_t handle, NotificationInfo* info);

  std::string m_path;
  mutable std::mutex m_mutex;
  mutable SqliteStore m_store;
  mutable SqliteStore::Access m_access = SqliteStore::kRead;
  mutable std::optional<std::vector<Entry>> m_queue;  // read on m_store as it stands
  mutable std::optional<uint32_t> m_justRead;          // the handle the last call read
};

}  // namespace platform::host
