#include "app/System.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "app/RegHelpers.h"
#include "app/StringTable.h"
#include "app/SystemShared.h"
#include "platform/Device.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

using platform::DeviceIdHeader;

namespace {

constexpr const char* kOwnerKey = "Ident";
constexpr const char* kOwnerValue = "Name";

// The first identifier request is sized so that it normally comes back
// asking for more; an answer asking for more than this is not believed.
constexpr uint32_t kDeviceIdFirstRequestBytes = 100;
constexpr uint32_t kDeviceIdMaxBytes = 64 * 1024;

std::string HexBytes(const uint8_t* data, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += FormatText("%02X", data[i]);
  return text;
}

// Folds the platform identifier into 32 bits: add each byte, shift left by
// four, wrapping as the device's 32-bit arithmetic does.
uint32_t ShortIdentifier(const uint8_t* data, size_t count) {
  uint32_t shortId = 0;
  for (size_t i = 0; i < count; ++i) shortId = (shortId + data[i]) << 4;
  return shortId;
}

uint32_t RecordSize(const std::vector<uint8_t>& record) {
  uint32_t size;
  std::memcpy(&size, record.data(), sizeof size);
  return size;
}

// A record of size bytes, its size field set, for the identifier request.
std::vector<uint8_t> DeviceIdRecord(uint32_t size) {
  std::vector<uint8_t> record(size);
  std::memcpy(record.data(), &size, sizeof size);
  return record;
}

[[nodiscard]] bool RequestDeviceId(std::vector<uint8_t>* record) {
  return platform::Device::KernelIoControl(platform::kIoctlHalGetDeviceId, nullptr, 0, record->data(),
                                           static_cast<uint32_t>(record->size()), nullptr);
}

// The answer is the device's to fill: both identifiers must lie inside it.
[[nodiscard]] bool ReadDeviceIdRecord(const std::vector<uint8_t>& record, std::string* deviceId,
                                      std::string* platformId, uint32_t* shortId) {
  DeviceIdHeader header;
  if (record.size() < sizeof header) return false;
  std::memcpy(&header, record.data(), sizeof header);
  const auto inside = [&](uint32_t offset, uint32_t bytes) {
    return uint64_t{offset} + bytes <= record.size();
  };
  if (!inside(header.dwPresetIdOffset, header.dwPresetIdBytes) ||
      !inside(header.dwPlatformIdOffset, header.dwPlatformIdBytes))
    return false;
  const uint8_t* presetBytes = record.data() + header.dwPresetIdOffset;
  const uint8_t* platformBytes = record.data() + header.dwPlatformIdOffset;
  *deviceId = HexBytes(presetBytes, header.dwPresetIdBytes);
  *platformId = HexBytes(platformBytes, header.dwPlatformIdBytes);
  *shortId = ShortIdentifier(platformBytes, header.dwPlatformIdBytes);
  return true;
}

[[nodiscard]] bool DeviceIdFailed(int request, uint32_t error) {
  LogWarning("CSystem::GetDeviceID() IOCTL_HAL_GET_DEVICEID FAILED [%d]...", request);
  CSystem::ReportSystemError(error);
  return false;
}

}  // namespace

// The 100-byte request is expected to come back asking for more; a
// device whose identifiers fit in it answers at once, and that answer is
// used as it is.
bool CSystem::GetDeviceID(std::string* deviceId, std::string* platformId, uint32_t* shortId) {
  constexpr int kFirstRequest = 1;
  constexpr int kSecondRequest = 2;
  std::vector<uint8_t> record = DeviceIdRecord(kDeviceIdFirstRequestBytes);
  int request = kFirstRequest;
  if (!RequestDeviceId(&record)) {
    const uint32_t error = platform::LastErrorCode();
    const uint32_t needed = RecordSize(record);
    if (error != platform::kErrorInsufficientBuffer || needed <= record.size() || needed > kDeviceIdMaxBytes)
      return DeviceIdFailed(kFirstRequest, error);
    record = DeviceIdRecord(needed);
    request = kSecondRequest;
    if (!RequestDeviceId(&record)) return DeviceIdFailed(kSecondRequest, platform::LastErrorCode());
  }
  if (!ReadDeviceIdRecord(record, deviceId, platformId, shortId))
    return DeviceIdFailed(request, platform::kErrorInvalidData);
  return true;
}

void CSystem::GetOSVersion(uint32_t* major, uint32_t* minor, uint32_t* build, std::string* servicePack) {
  std::lock_guard lock(g_systemCaches.mutex);
  if (!g_systemCaches.osVersion) g_systemCaches.osVersion = platform::Device::GetVersion();
  *major = g_systemCaches.osVersion->dwMajor;
  *minor = g_systemCaches.osVersion->dwMinor;
  *build = g_systemCaches.osVersion->dwBuild;
  *servicePack = g_systemCaches.osVersion->strServicePack;
}

std::string CSystem::GetOwnerName() {
  std::string name;
  RegReadString(&name, kOwnerKey, kOwnerValue, platform::kHKeyLocalMachine);
  return name.empty() ? LoadStringText(kStrMyDevice) : name;
}

std::string CSystem::GetOEMInfo() {
  std::string text;
  return platform::Device::GetParameterText(platform::kSpiGetOemInfo, &text) ? text : kSystemNotAvailable;
}

std::string CSystem::GetPlatformType() {
  std::string text;
  return platform::Device::GetParameterText(platform::kSpiGetPlatformType, &text) ? text : kSystemNotAvailable;
}
