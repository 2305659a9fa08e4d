#include "platform/host/devicefolder/HostDevice.h"

#include "platform/LastError.h"
#include "platform/host/cards/CardSet.h"
#include "platform/host/objectstore/MountTable.h"
#include "platform/host/objectstore/ObjectStoreDriver.h"
#include "platform/host/registry/HostRegistry.h"

namespace platform::host {

namespace {

std::unique_ptr<HostDevice> g_current;

}  // namespace

HostDevice::HostDevice(DeviceFolder folder) : m_folder(std::move(folder)) {}

HostDevice::~HostDevice() = default;

bool HostDevice::Open(const std::string& folder, std::string* error) {
  std::string closeError;
  if (!Close(&closeError)) {
    *error = "the device open before could not be closed in full: " + closeError;
    return false;
  }
  std::unique_ptr<HostDevice> device(new HostDevice(DeviceFolder(folder)));
  const DeviceFolder& layout = device->m_folder;
  if (!layout.Check(error) || !layout.LoadDescription(&device->m_description, error)) return false;
  device->m_registry = HostRegistry::Load(layout.RegistryFolder(), error);
  if (!device->m_registry) return false;
  device->m_mounts = MountTable::Create(folder, error, device->m_description.dwObjectStoreSize);
  if (!device->m_mounts) return false;
  device->m_cards = std::make_unique<CardSet>();
  device->m_cards->Mount(device->m_description, folder, *device->m_mounts);
  device->m_notifications = std::make_unique<NotificationStore>(layout.NotificationFile());
  device->m_databases = std::make_unique<DatabaseStore>(layout.DatabaseFile());
  g_current = std::move(device);
  return true;
}

bool HostDevice::Close(std::string* error) {
  if (!g_current) return true;
  g_current->m_cards->Unmount();
  std::string message;
  bool ok = g_current->m_registry->FlushAll(&message);
  if (!ok) message = "the registry could not be written: " + message;
  if (!g_current->m_mounts->ObjectStore().Attributes().Flush() && ok) {
    ok = false;
    message = "the object store's attributes could not be written: " + ErrorCodeText(LastErrorCode());
  }
  g_current.reset();
  if (!ok && error) *error = message;
  return ok;
}

HostDevice* HostDevice::Current() { return g_current.get(); }

bool HostDevice::SetOrientation(uint32_t degrees, std::string* error) {
  m_description.dwOrientation = degrees;
  return m_folder.SaveDescription(m_description, error);
}

void HostDevice::DropCaches() {
  // A hive that cannot be read again leaves the registry as it was in
  // memory; the next open of the device refuses the hive and says why.
  (void)m_registry->DropCaches();
  m_mounts->DropCaches();
  m_notifications->DropCaches();
  m_databases->DropCaches();
}

void HostDevice::RecordShellRequest(const std::string& request) {
  std::lock_guard lock(m_recordMutex);
  m_shellRequests.push_back(request);
}

void HostDevice::RecordSound(const std::string& path) {
  std::lock_guard lock(m_recordMutex);
  m_sounds.push_back(path);
}

void HostDevice::RecordIdleReset() {
  std::lock_guard lock(m_recordMutex);
  ++m_idleResets;
}

std::vector<std::string> HostDevice::ShellRequests() const {
  std::lock_guard lock(m_recordMutex);
  return m_shellRequests;
}

std::vector<std::string> HostDevice::Sounds() const {
  std::lock_guard lock(m_recordMutex);
  return m_sounds;
}

int HostDevice::IdleResets() const {
  std::lock_guard lock(m_recordMutex);
  return m_idleResets;
}

}  // namespace platform::host
