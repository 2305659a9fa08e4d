#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Notifications.h"

namespace platform::host {

// The notification queue of a device folder: the SQLite store
// notifications.db, one row per notification, its handle the row's key
// (which SQLite never hands out twice). Every call opens the store afresh,
// reading only what it needs; a missing file is an empty queue. Failures
// return false with the last error of SqliteStore.
class NotificationStore {
 public:
  explicit NotificationStore(std::string path) : m_path(std::move(path)) {}

  const std::string& Path() const { return m_path; }

  bool Handles(std::vector<uint32_t>* handles) const;
  // kErrorInvalidHandle when no notification has the handle.
  bool Read(uint32_t handle, NotificationInfo* info) const;
  bool Clear(uint32_t handle) const;

  // Registers a notification (building devices, tests), creating the store
  // when missing; info.hNotification is ignored and the new handle returned.
  bool Add(const NotificationInfo& info, uint32_t* handle) const;

  // The bytes the device lays the notification out in.
  static uint32_t SizeOf(const NotificationInfo& info);

 private:
  std::string m_path;
};

}  // namespace platform::host
