#include "platform/host/devicefolder/HostDevice.h"

#include <filesystem>

#include <fmt/format.h>

#include "platform/host/cards/CardSet.h"
#include "platform/host/objectstore/MountTable.h"
#include "platform/host/registry/HostRegistry.h"

namespace platform::host {

namespace {

std::unique_ptr<HostDevice> g_current;

}  // namespace

HostDevice::~HostDevice() = default;

bool HostDevice::Open(const std::string& folder, std::string* error) {
  Close();
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    *error = fmt::format("{}: no such device folder", folder);
    return false;
  }
  const std::string descriptionPath = (fs::path(folder) / kDescriptionFile).string();
  if (!fs::is_regular_file(descriptionPath, ec)) {
    *error = fmt::format("{}: not a device folder ({} is missing)", folder, kDescriptionFile);
    return false;
  }
  std::unique_ptr<HostDevice> device(new HostDevice);
  device->m_folder = folder;
  if (!DeviceDescription::Load(descriptionPath, &device->m_description, error)) return false;
  device->m_registry = HostRegistry::Load((fs::path(folder) / kRegistryFolder).string(), error);
  if (!device->m_registry) return false;
  device->m_mounts = MountTable::Create(folder, error, device->m_description.dwObjectStoreSize);
  if (!device->m_mounts) return false;
  device->m_cards = std::make_unique<CardSet>();
  device->m_cards->Mount(device->m_description, folder, *device->m_mounts);
  device->m_notifications = std::make_unique<NotificationStore>((fs::path(folder) / kNotificationFile).string());
  device->m_databases = std::make_unique<DatabaseStore>((fs::path(folder) / kDatabaseFile).string());
  g_current = std::move(device);
  return true;
}

void HostDevice::Close() {
  if (!g_current) return;
  g_current->m_cards->Unmount();
  g_current->m_registry->FlushAll();
  g_current.reset();
}

HostDevice* HostDevice::Current() { return g_current.get(); }

bool HostDevice::SetOrientation(uint32_t degrees, std::string* error) {
  m_description.dwOrientation = degrees;
  return m_description.Save((std::filesystem::path(m_folder) / kDescriptionFile).string(), error);
}

void HostDevice::DropCaches() {
  m_registry->DropCaches();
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
