#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/description/DeviceDescription.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/stores/DatabaseStore.h"
#include "platform/host/stores/NotificationStore.h"

namespace platform::host {

class CardSet;
class HostRegistry;
class MountTable;

// The emulated handheld, open on its device folder (see DeviceFolder): its
// registry, object store, queues and databases, and the storage cards and
// folder volumes the description lists. One device is open at a time; the
// platform services work on it.
class HostDevice {
 public:
  ~HostDevice();

  // Opens a device folder and makes it the current device; false with a
  // message when the folder is not a valid device.
  [[nodiscard]] static bool Open(const std::string& folder, std::string* error);
  // Flushes and closes the current device. The device is closed either way;
  // false with a message when the registry or the object store's attribute
  // table could not be written (their changes since the last flush are lost).
  [[nodiscard]] static bool Close(std::string* error = nullptr);
  // The current device, or nullptr when none is open.
  static HostDevice* Current();

  const std::string& Folder() const { return m_folder.Path(); }
  const DeviceFolder& Layout() const { return m_folder; }
  const DeviceDescription& Description() const { return m_description; }
  // Turns the screen (0, 90, 180 or 270 degrees) and keeps the new
  // orientation in the description file, so the next run starts turned.
  [[nodiscard]] bool SetOrientation(uint32_t degrees, std::string* error);
  HostRegistry& Registry() { return *m_registry; }
  MountTable& Mounts() { return *m_mounts; }
  CardSet& Cards() { return *m_cards; }
  const NotificationStore& Notifications() const { return *m_notifications; }
  const DatabaseStore& Databases() const { return *m_databases; }

  // Drops every cache of the host layer, as a restart of the handheld does.
  void DropCaches();

  // What the device was asked to do that leaves no other trace here:
  // shell requests ("verb|file|parameters"), sounds played (device paths)
  // and idle-timer resets.
  void RecordShellRequest(const std::string& request);
  void RecordSound(const std::string& path);
  void RecordIdleReset();
  std::vector<std::string> ShellRequests() const;
  std::vector<std::string> Sounds() const;
  int IdleResets() const;

 private:
  explicit HostDevice(DeviceFolder folder);

  DeviceFolder m_folder;
  DeviceDescription m_description;
  std::unique_ptr<HostRegistry> m_registry;
  std::unique_ptr<MountTable> m_mounts;
  std::unique_ptr<CardSet> m_cards;  // its cards drive folders that m_mounts owns
  std::unique_ptr<NotificationStore> m_notifications;
  std::unique_ptr<DatabaseStore> m_databases;

  mutable std::mutex m_recordMutex;
  std::vector<std::string> m_shellRequests;
  std::vector<std::string> m_sounds;
  int m_idleResets = 0;
};

}  // namespace platform::host
