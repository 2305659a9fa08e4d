/*
 * Answers the program's questions about the handheld from the description of the open host device.
 * Plain queries fall back to a stock description when no device is open, while store size and
 * display orientation need an open device and otherwise fail with kErrorNotReady. Failing calls
 * leave their reason in the last error code. Some calls first ask the test hooks whether they are
 * to fail, before they touch the device.
 */
#include "platform/Device.h"

#include <cstring>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/objectstore/MountTable.h"
#include "platform/host/objectstore/ObjectStoreDriver.h"

namespace platform {

namespace {

constexpr const char* kWindowsFolder = "\\Windows";

host::HostDevice* OpenDevice() {
  host::HostDevice* device = host::HostDevice::Current();
  if (!device) SetLastErrorCode(kErrorNotReady);
  return device;
}

// The stock description is a static, so the reference handed out without a device stays valid
// after the call.
const host::DeviceDescription& Description() {
  static const host::DeviceDescription stock;
  const host::HostDevice* device = host::HostDevice::Current();
  return device ? device->Description() : stock;
}

// True means the caller must stop at once and report failure; the hook's error is then already the
// last error.
[[nodiscard]] bool Refused(std::string_view request) {
  uint32_t error = 0;
  if (!TestHooks::ShouldFail(request, &error)) return false;
  SetLastErrorCode(error);
  return true;
}

// The answer is one block: the header, the preset bytes, then the platform bytes, with offsets
// counted from the start of the block. If the header takes 20 bytes, the preset ID 4 and the
// platform ID 6, the block needs 30 bytes and the offsets are 20 and 24.
[[nodiscard]] bool AnswerDeviceId(void* out, uint32_t outSize, uint32_t* returned) {
  const host::DeviceDescription& d = Description();
  const uint32_t header = sizeof(DeviceIdHeader);
  const uint32_t presetBytes = static_cast<uint32_t>(d.presetId.size());
  const uint32_t platformBytes = static_cast<uint32_t>(d.platformId.size());
  const uint32_t needed = header + presetBytes + platformBytes;
  if (!out || outSize < needed) {
    // A buffer too small for the block but with room for the size gets the needed size, so the
    // caller can allocate that much and ask again. The call still fails, and returned is left
    // alone.
    if (out && outSize >= sizeof(uint32_t)) std::memcpy(out, &needed, sizeof needed);
    SetLastErrorCode(kErrorInsufficientBuffer);
    return false;
  }
  const DeviceIdHeader record{needed, header, presetBytes, header + presetBytes, platformBytes};
  auto* bytes = static_cast<uint8_t*>(out);
  std::memcpy(bytes, &record, header);
  std::memcpy(bytes + header, d.presetId.data(), presetBytes);
  std::memcpy(bytes + header + presetBytes, d.platformId.data(), platformBytes);
  if (returned) *returned = needed;
  return true;
}

// A soft reset drops what the host layer holds, then ends the program as
// the restart of the handheld would.
void SoftReset() {
  // The caches must go first, since neither way out below comes back here: the handler ends this
  // function and std::exit ends the process.
  if (host::HostDevice* device = host::HostDevice::Current()) device->DropCaches();
  if (const auto& handler = TestHooks::SoftResetHandler()) {
    handler();
    return;
  }
  std::exit(kSoftResetExitCode);
}

}  // namespace

OsVersion Device::GetVersion() { return Description().osVersion; }

SystemInfo Device::GetSystemInfo() { return Description().systemInfo; }

MemoryStatus Device::GetMemoryStatus() { return Description().memory; }

bool Device::GetStoreInformation(uint32_t* storeSize, uint32_t* freeSize) {
  if (Refused("Device::GetStoreInformation")) return false;
  host::HostDevice* device = OpenDevice();
  if (!device) return false;
  uint64_t total = 0;
  uint64_t free = 0;
  // Free space is requested only when the caller wants it, and neither output is written on
  // failure.
  if (!device->Mounts().ObjectStore().GetFreeSpace(&total, freeSize ? &free : nullptr)) return false;
  *storeSize = static_cast<uint32_t>(total);
  if (freeSize) *freeSize = static_cast<uint32_t>(free);
  return true;
}

bool Device::GetParameterText(SystemParameter request, std::string* text) {
  if (Refused("Device::GetParameterText")) return false;
  switch (request) {
    case kSpiGetOemInfo:
      *text = Description().strOemInfo;
      return true;
    case kSpiGetPlatformType:
      *text = Description().strPlatformType;
      return true;
  }
  // Requests without a case above end here, with text unchanged.
  SetLastErrorCode(kErrorInvalidParameter);
  return false;
}

bool Device::KernelIoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                             uint32_t* returned) {
  if (Refused("Device::KernelIoControl")) return false;
  switch (code) {
    case kIoctlHalGetDeviceId:
      return AnswerDeviceId(out, outSize, returned);
    case kIoctlHalReboot:
      SoftReset();
      // Reached only when a soft reset handler is set and returns; without one the process has
      // ended.
      return true;
  }
  SetLastErrorCode(kErrorNotSupported);
  return false;
}

void Device::IdleTimerReset() {
  if (host::HostDevice* device = host::HostDevice::Current()) device->RecordIdleReset();
}

// Folders come from the description's map, so a csidl it does not list fails with
// kErrorFileNotFound and leaves path unchanged.
bool Device::GetSpecialFolderPath(uint32_t csidl, std::string* path) {
  const auto& folders = Description().specialFolders;
  auto it = folders.find(csidl);
  if (it == folders.end()) {
    SetLastErrorCode(kErrorFileNotFound);
    return false;
  }
  *path = it->second;
  return true;
}

// An empty name stands for the program itself. Other names are placed in the Windows folder
// without a look at the store: coredll.dll gives \Windows\coredll.dll.
std::string Device::ModulePath(std::string_view module) {
  if (module.empty()) return Description().strProgramPath;
  return std::string(kWindowsFolder) + "\\" + std::string(module);
}

void Device::GetScreenSize(uint32_t* width, uint32_t* height) {
  const host::DeviceDescription& d = Description();
  // The description keeps the size of the unturned screen, so a quarter turn swaps the sides: 240
  // by 320 at 90 degrees is reported as 320 by 240, and at 180 degrees as 240 by 320.
  const bool turned = d.dwOrientation == 90 || d.dwOrientation == 270;
  *width = turned ? d.dwScreenHeight : d.dwScreenWidth;
  *height = turned ? d.dwScreenWidth : d.dwScreenHeight;
}

uint32_t Device::AnsiCodePage() { return Description().dwAnsiCodePage; }

uint32_t Device::OemCodePage() { return Description().dwOemCodePage; }

bool Device::GetDisplayOrientation(uint32_t* degrees) {
  const host::HostDevice* device = OpenDevice();
  if (!device) return false;
  *degrees = device->Description().dwOrientation;
  return true;
}

// The description is the display's state: the new orientation goes into the
// open device and into its description file, so the next run starts turned.
DisplayChange Device::SetDisplayOrientation(uint32_t degrees) {
  host::HostDevice* device = OpenDevice();
  if (!device) return DisplayChange::kFailed;
  std::string error;
  // kFailed above means there was no device to turn; kNotKept means SetOrientation reported
  // failure. Its error text goes no further, and the caller sees kErrorWriteFault.
  if (device->SetOrientation(degrees, &error)) return DisplayChange::kDone;
  SetLastErrorCode(kErrorWriteFault);
  return DisplayChange::kNotKept;
}

}  // namespace platform
