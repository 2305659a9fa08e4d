#include "platform/DeviceIo.h"

#include <fmt/format.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/Text.h"
#include "platform/host/cards/CardSet.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace platform {

namespace {

using host::Card;
using host::CardSet;
using host::FolderVolumeDescription;
using host::HostDevice;

constexpr std::string_view kVolumeSuffix = "\\VOL:";

enum class Target { kRawDevice, kCardVolume, kFileStoreVolume };

// An open device remembers the device it belongs to, so a handle kept
// across a close of the device fails instead of reaching another one.
struct OpenDevice {
  const HostDevice* device = nullptr;
  Target target = Target::kRawDevice;
  std::string name;  // raw device name or volume folder
};

struct HandleTable {
  std::mutex mutex;
  std::map<DeviceHandle, OpenDevice> open;
  DeviceHandle next = 1;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

thread_local IDeviceWorkProgress* t_pWorkProgress = nullptr;

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

// "\Storage Card\VOL:" gives "Storage Card"; other names give false.
[[nodiscard]] bool VolumeFolder(std::string_view name, std::string* folder) {
  if (name.size() <= kVolumeSuffix.size() + 1 || name[0] != '\\') return false;
  const std::string_view suffix = name.substr(name.size() - kVolumeSuffix.size());
  if (!EqualsNoCase(suffix, kVolumeSuffix)) return false;
  const std::string_view middle = name.substr(1, name.size() - kVolumeSuffix.size() - 1);
  if (middle.find('\\') != std::string_view::npos) return false;
  *folder = middle;
  return true;
}

// What a device name opens; false with the last error when nothing.
[[nodiscard]] bool Locate(std::string_view name, OpenDevice* found) {
  HostDevice* device = HostDevice::Current();
  if (!device) return Fail(kErrorDevNotExist);
  CardSet& cards = device->Cards();
  found->device = device;
  std::string folder;
  if (!VolumeFolder(name, &folder)) {
    if (!cards.FindRaw(name)) return Fail(kErrorDevNotExist);
    found->target = Target::kRawDevice;
    found->name = name;
    return true;
  }
  found->name = folder;
  if (cards.FindFolder(folder)) {
    found->target = Target::kCardVolume;
    return true;
  }
  const FolderVolumeDescription* volume = cards.FindFolderVolume(folder);
  if (!volume) return Fail(kErrorDevNotExist);
  // A network volume has no volume driver on the device.
  if (volume->kind == FolderVolumeDescription::kNetwork) return Fail(kErrorFileNotFound);
  found->target = Target::kFileStoreVolume;
  return true;
}

[[nodiscard]] bool Lookup(DeviceHandle handle, OpenDevice* found) {
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  const auto it = table.open.find(handle);
  if (it == table.open.end() || it->second.device != HostDevice::Current()) return Fail(kErrorInvalidHandle);
  *found = it->second;
  return true;
}

void SetReturned(uint32_t* returned, uint32_t bytes) {
  if (returned) *returned = bytes;
}

// The get-info requests fill the record given as input; an output buffer
// of the record's size is filled as well, for callers that pass it there.
[[nodiscard]] bool GetDiskInfo(Card& card, void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned) {
  const bool toIn = in && inSize >= sizeof(DiskInfo);
  const bool toOut = out && outSize >= sizeof(DiskInfo);
  if (!toIn && !toOut) return Fail(kErrorInvalidParameter);
  DiskInfo info{};
  card.GetDiskInfo(&info);
  if (toIn) std::memcpy(in, &info, sizeof info);
  if (toOut) std::memcpy(out, &info, sizeof info);
  SetReturned(returned, toOut ? sizeof info : 0);
  return true;
}

[[nodiscard]] bool TransferSectors(Card& card, const SgRequest& request, bool write) {
  if (request.dwNumBuffers != 1 || !request.buffers[0].pBuffer) return Fail(kErrorInvalidParameter);
  if (request.buffers[0].dwLength < uint64_t{request.dwNumSectors} * card.SectorSize())
    return Fail(kErrorInvalidParameter);
  return write ? card.WriteSectors(request.dwStartSector, request.dwNumSectors, request.buffers[0].pBuffer)
               : card.ReadSectors(request.dwStartSector, request.dwNumSectors, request.buffers[0].pBuffer);
}

// Sector reads and writes report their outcome twice: as the request's
// result and in the request's status field.
[[nodiscard]] bool SectorRequest(Card& card, void* in, uint32_t inSize, bool write) {
  if (!in || inSize < sizeof(SgRequest)) return Fail(kErrorInvalidParameter);
  auto* request = static_cast<SgRequest*>(in);
  const bool ok = TransferSectors(card, *request, write);
  request->dwStatus = ok ? kErrorSuccess : LastErrorCode();
  return ok;
}

[[nodiscard]] bool RawDeviceRequest(Card& card, uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize,
                                    uint32_t* returned) {
  switch (code) {
    case kIoctlDiskGetStorageId: {
      uint32_t size = 0;
      if (!card.GetStorageId(static_cast<uint8_t*>(out), out ? outSize : 0, &size)) return false;
      SetReturned(returned, size);
      return true;
    }
    case kIoctlDiskGetInfo:
    case kDiskIoctlGetInfo:
      return GetDiskInfo(card, in, inSize, out, outSize, returned);
    case kDiskIoctlRead:
      return SectorRequest(card, in, inSize, false);
    case kDiskIoctlWrite:
      return SectorRequest(card, in, inSize, true);
    case kIoctlDiskFlushCache:
      return card.Flush();
    case kDiskIoctlFormatMedia:
    case kIoctlDiskFormatMedia:
      return card.Erase(t_pWorkProgress);
    default:
      return Fail(kErrorNotSupported);
  }
}

[[nodiscard]] bool CardVolumeRequest(Card& card, uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize,
                                     uint32_t* returned) {
  switch (code) {
    case kIoctlDiskGetVolumeParameters:
      if (!out || outSize < kVolumeParametersSize) return Fail(kErrorInsufficientBuffer);
      if (!card.GetVolumeParameters(static_cast<uint8_t*>(out))) return false;
      SetReturned(returned, kVolumeParametersSize);
      return true;
    case kIoctlDiskGetFreeSpace:
      if (!out || outSize < kFreeSpaceReplySize) return Fail(kErrorInsufficientBuffer);
      if (!card.GetFreeSpace(static_cast<uint32_t*>(out))) return false;
      SetReturned(returned, kFreeSpaceReplySize);
      return true;
    case kIoctlDiskFormatVolume:
      // Without a request the driver picks every parameter itself.
      if (!in || inSize == 0) return card.FormatVolume(nullptr, t_pWorkProgress);
      if (inSize < sizeof(FormatVolumeRequest)) return Fail(kErrorInvalidParameter);
      return card.FormatVolume(static_cast<const FormatVolumeRequest*>(in), t_pWorkProgress);
    default:
      return Fail(kErrorNotSupported);
  }
}

}  // namespace

DeviceHandle DeviceIo::Open(std::string_view name) {
  uint32_t injected = 0;
  if (TestHooks::ShouldFail("DeviceIo::Open", &injected)) {
    SetLastErrorCode(injected);
    return 0;
  }
  OpenDevice found;
  if (!Locate(name, &found)) return 0;
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  const DeviceHandle handle = table.next++;
  table.open.emplace(handle, std::move(found));
  return handle;
}

bool DeviceIo::Close(DeviceHandle handle) {
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  return table.open.erase(handle) == 1 || Fail(kErrorInvalidHandle);
}

bool DeviceIo::Control(DeviceHandle handle, uint32_t code, void* in, uint32_t inSize, void* out, uint32_t outSize,
                       uint32_t* returned) {
  SetReturned(returned, 0);
  uint32_t injected = 0;
  if (TestHooks::ShouldFail(fmt::format("DeviceIo::{:#x}", code), &injected)) return Fail(injected);
  OpenDevice open;
  if (!Lookup(handle, &open)) return false;
  CardSet& cards = HostDevice::Current()->Cards();
  switch (open.target) {
    case Target::kRawDevice: {
      Card* card = cards.FindRaw(open.name);
      return card ? RawDeviceRequest(*card, code, in, inSize, out, outSize, returned) : Fail(kErrorInvalidHandle);
    }
    case Target::kCardVolume: {
      Card* card = cards.FindFolder(open.name);
      return card ? CardVolumeRequest(*card, code, in, inSize, out, outSize, returned) : Fail(kErrorInvalidHandle);
    }
    case Target::kFileStoreVolume:
      return Fail(kErrorNotSupported);
  }
  return Fail(kErrorInvalidHandle);
}

void DeviceIo::SetWorkProgress(IDeviceWorkProgress* pProgress) { t_pWorkProgress = pProgress; }

}  // namespace platform
