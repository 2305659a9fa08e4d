#pragma once

#include <cstdint>
#include <string>

#include "platform/DeviceIo.h"
#include "platform/host/blockdevice/BlockDevice.h"
#include "platform/host/cardfat/FatBootSector.h"

namespace platform::host {

// What a new FAT file system looks like.
struct FormatOptions {
  int fatType = 32;                // 12, 16 or 32
  uint32_t sectorsPerCluster = 0;  // 0: chosen by the volume's size
  uint64_t volumeSectors = 0;      // 0: the whole device
  uint32_t rootEntries = 0;        // FAT12/16, rounded up to whole sectors; 0: 512
  bool backupFat = true;           // two FAT copies; one without
  bool quick = true;               // false: the data area is zeroed too
  uint32_t hiddenSectors = 0;      // sectors in front of the volume (its partition's start)
  uint32_t volumeSerial = 0;       // 0: made from the clock
  std::string volumeLabel = "NO NAME";
};

// Writes a new FAT12, FAT16 or FAT32 file system at the start of a block
// device: boot sector, FSINFO and backup boot sector on FAT32, the FATs
// and an empty root directory.
class FatFormatter {
 public:
  // The file system the options give on a device of deviceSectors sectors
  // of bytesPerSector bytes, without writing anything; false with a message
  // and kErrorInvalidParameter when the device cannot hold it.
  [[nodiscard]] static bool Plan(const FormatOptions& options, uint32_t bytesPerSector, uint64_t deviceSectors,
                                 FatBootSector* layout, std::string* error);
  // Plans and writes; false with a message and the last error:
  // kErrorInvalidParameter for a plan that fails (nothing is written), the
  // device's error for a failed write. progress, when given, hears of the
  // sectors zeroed (the system area, and the data area unless quick).
  [[nodiscard]] static bool Format(BlockDevice& device, const FormatOptions& options, std::string* error,
                                   IDeviceWorkProgress* progress = nullptr);
  // The FAT type for a volume of this size when none is asked for.
  static int DefaultFatType(uint64_t volumeBytes);
};

}  // namespace platform::host
