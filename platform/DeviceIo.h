#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Text.h"

// Stream devices of the handheld: the raw block devices of the storage
// cards ("DSK1:", "SDM0:", ...) and the volume drivers of mounted volumes
// ("\Storage Card\VOL:"). Request codes and records are the device's own,
// because callers branch on them.
namespace platform {

using DeviceHandle = uint32_t;  // 0: none

// The raw device names the storage layer looks for, in its order: DSK0: to
// DSK4:, then SDM0: to SDM4:, then SMC0: to SMC4:. A card under any other
// name is never found.
constexpr const char* kRawDevicePrefixes[] = {"DSK", "SDM", "SMC"};
constexpr int kRawDeviceIndexes = 5;

// Whether a name is one of those, without regard to case.
inline bool IsRawDeviceName(std::string_view name) {
  constexpr size_t kPrefixLength = 3;
  if (name.size() != kPrefixLength + 2 || name.back() != ':') return false;
  const char index = name[kPrefixLength];
  if (index < '0' || index >= '0' + kRawDeviceIndexes) return false;
  for (const char* prefix : kRawDevicePrefixes)
    if (EqualsNoCase(name.substr(0, kPrefixLength), prefix)) return true;
  return false;
}

enum DeviceRequest : uint32_t {
  kDiskIoctlGetInfo = 1,
  kDiskIoctlRead = 2,
  kDiskIoctlWrite = 3,
  kDiskIoctlFormatMedia = 6,
  kIoctlDiskGetVolumeParameters = 0x70204,
  kIoctlDiskGetFreeSpace = 0x70208,
  kIoctlDiskFormatVolume = 0x70220,
  kIoctlDiskGetInfo = 0x71C00,
  kIoctlDiskGetStorageId = 0x71C24,
  kIoctlDiskFlushCache = 0x71C54,  // every write so far reaches the medium
  kIoctlDiskFormatMedia = 0x79C14,
};

// Geometry record, 24 bytes, passed as the input buffer of the two
// get-info requests and filled by the driver.
struct DiskInfo {
  uint32_t dwTotalSectors;
  uint32_t dwBytesPerSector;
  uint32_t dwCylinders;
  uint32_t dwHeads;
  uint32_t dwSectorsPerTrack;
  uint32_t dwFlags;
};
static_assert(sizeof(DiskInfo) == 24);

enum DiskFlag : uint32_t {
  kDiskInfoFlagMbr = 0x01,
  kDiskInfoFlagChsUncertain = 0x02,
  kDiskInfoFlagUnformatted = 0x04,
  kDiskInfoFlagPageable = 0x08,
  kDiskInfoFlagReadOnly = 0x10,
};

// Sector request of the read and write requests, passed as the input
// buffer; the driver sets dwStatus (0 on success, else an error number).
struct SgBuffer {
  uint8_t* pBuffer;
  uint32_t dwLength;  // bytes: sectors times sector size
};

struct SgRequest {
  uint32_t dwStartSector;
  uint32_t dwNumSectors;
  uint32_t dwNumBuffers;  // always 1
  uint32_t dwStatus;
  void* pCallback;  // always none
  SgBuffer buffers[1];
};

// Head of the storage identifier reply; the strings it points to are
// NUL-terminated single-byte texts inside the same reply buffer.
struct StorageIdHeader {
  uint32_t dwSize;
  uint32_t dwFlags;
  uint32_t dwManufactureIdOffset;
  uint32_t dwSerialNumOffset;
};

enum StorageIdFlag : uint32_t {
  kStorageIdManufacturerInvalid = 0x1,
  kStorageIdSerialInvalid = 0x2,
};

// The volume-parameter reply is kVolumeParametersSize bytes (layout in
// platform/VolumeParameters.h); the free-space reply four 32-bit words.
constexpr uint32_t kVolumeParametersSize = 360;
constexpr uint32_t kFreeSpaceReplySize = 16;

// Volume format request, four 32-bit words.
struct FormatVolumeRequest {
  uint32_t dwFlags;         // format type OR option bits
  uint32_t dwClusterBytes;
  uint32_t dwVolumeSectors;
  uint32_t dwRootEntries;
};

enum FormatVolumeFlag : uint32_t {
  kFormatQuick = 0x01,
  kFormatBackupFat = 0x02,
  kFormatDisk = 0x04,
  kFormatClusterSize = 0x08,
  kFormatVolumeSize = 0x10,
  kFormatRootEntries = 0x20,
  kFormatFat12 = 0x40,
  kFormatFat16 = 0x80,
  kFormatFat32 = 0x100,
};

// Told how far a long request has come: a volume format, or a low-level
// format that writes the whole device over. The driver tells it the
// sectors written so far of those the request writes, when it starts, after
// every megabyte or so and when it ends; requests that finish at once tell
// nothing.
class IDeviceWorkProgress {
 public:
  virtual ~IDeviceWorkProgress() = default;
  virtual void OnSectorsWritten(uint64_t qwDone, uint64_t qwTotal) = 0;
};

class DeviceIo {
 public:
  // Opens an existing device for reading and writing, unshared. 0 and the
  // last error on failure: kErrorDevNotExist for an unknown device name,
  // kErrorFileNotFound for the volume driver of a network volume.
  static DeviceHandle Open(std::string_view name);
  [[nodiscard]] static bool Close(DeviceHandle handle);
  // Sends a request; false and the last error on failure. returned (when
  // given) receives the bytes written to out.
  [[nodiscard]] static bool Control(DeviceHandle handle, uint32_t code, void* in, uint32_t inSize, void* out,
                                    uint32_t outSize, uint32_t* returned);
  // The listener of the long requests the calling thread sends; null (the
  // default) for none.
  static void SetWorkProgress(IDeviceWorkProgress* pProgress);
};

}  // namespace platform
