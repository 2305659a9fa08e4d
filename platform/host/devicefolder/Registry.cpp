#include "platform/Registry.h"

#include "platform/ErrorCodes.h"
#include "platform/TestHooks.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/registry/HostRegistry.h"

// The registry service on the current emulated device. Each call first
// checks its test hook ("Registry::OpenKey", ...); with no open device it
// fails with kErrorNotReady.
namespace platform {

namespace {

template <typename Call>
uint32_t Forward(std::string_view request, Call&& call) {
  uint32_t error = kErrorSuccess;
  if (TestHooks::ShouldFail(request, &error)) return error;
  host::HostDevice* device = host::HostDevice::Current();
  if (!device) return kErrorNotReady;
  return call(device->Registry());
}

}  // namespace

uint32_t Registry::OpenKey(RegKey key, std::string_view subKey, RegKey* result) {
  return Forward("Registry::OpenKey", [&](host::HostRegistry& r) { return r.OpenKey(key, subKey, result); });
}

uint32_t Registry::CreateKey(RegKey key, std::string_view subKey, RegKey* result, bool* created) {
  return Forward("Registry::CreateKey",
                 [&](host::HostRegistry& r) { return r.CreateKey(key, subKey, result, created); });
}

uint32_t Registry::CloseKey(RegKey key) {
  return Forward("Registry::CloseKey", [&](host::HostRegistry& r) { return r.CloseKey(key); });
}

uint32_t Registry::QueryValue(RegKey key, std::string_view name, uint32_t* type, std::vector<uint8_t>* data) {
  return Forward("Registry::QueryValue", [&](host::HostRegistry& r) { return r.QueryValue(key, name, type, data); });
}

uint32_t Registry::SetValue(RegKey key, std::string_view name, uint32_t type, const void* data, size_t size) {
  return Forward("Registry::SetValue",
                 [&](host::HostRegistry& r) { return r.SetValue(key, name, type, data, size); });
}

uint32_t Registry::DeleteValue(RegKey key, std::string_view name) {
  return Forward("Registry::DeleteValue", [&](host::HostRegistry& r) { return r.DeleteValue(key, name); });
}

uint32_t Registry::DeleteKey(RegKey key, std::string_view subKey) {
  return Forward("Registry::DeleteKey", [&](host::HostRegistry& r) { return r.DeleteKey(key, subKey); });
}

uint32_t Registry::EnumKey(RegKey key, uint32_t index, std::string* name) {
  return Forward("Registry::EnumKey", [&](host::HostRegistry& r) { return r.EnumKey(key, index, name); });
}

uint32_t Registry::EnumValue(RegKey key, uint32_t index, std::string* name, uint32_t* type,
                             std::vector<uint8_t>* data) {
  return Forward("Registry::EnumValue",
                 [&](host::HostRegistry& r) { return r.EnumValue(key, index, name, type, data); });
}

uint32_t Registry::QueryInfoKey(RegKey key, RegKeyInfo* info) {
  return Forward("Registry::QueryInfoKey", [&](host::HostRegistry& r) { return r.QueryInfoKey(key, info); });
}

uint32_t Registry::FlushKey(RegKey key) {
  return Forward("Registry::FlushKey", [&](host::HostRegistry& r) { return r.FlushKey(key); });
}

uint32_t Registry::ExportText(const std::vector<RegExportItem>& items, std::string* text) {
  return Forward("Registry::ExportText", [&](host::HostRegistry& r) { return r.ExportItems(items, text); });
}

}  // namespace platform
