#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/DeviceIo.h"

// What a user asks of a logical format, on the format page or on the
// command line.
struct FORMATOPTIONS {
  uint32_t dwFATType = 32;           // 12, 16 or 32
  uint32_t dwSectorsPerCluster = 0;  // 0: the volume driver's choice
  bool bQuick = true;
  bool bBackupFAT = false;
  bool bWholeDisk = false;  // the partition table goes too, so the volume fills the device
  std::optional<uint32_t> rootEntries;  // FAT12 and FAT16; unset: the driver's default
  std::optional<uint32_t> volumeSize;   // sectors; unset: the whole volume
};

// The words of a volume format request as CDsk::FormatVolume takes them.
struct FORMATREQUEST {
  uint32_t dwFormat = 0;
  uint32_t dwParam = 0;
  uint32_t dwsecClus = 0;
  uint32_t dwRootEntries = 0;
  uint32_t dwVolumeSize = 0;
};

// The one way from a user's format options to a formatted volume: the
// request's flags, the format through the volume's driver, and the tables
// read afresh. The format page and the headless front end both go through
// it, so the two cannot come to format differently.
class CFormatRequest {
 public:
  static FORMATREQUEST Build(const FORMATOPTIONS& options);
  // What the volume driver receives for the options, for checking a layout
  // before anything is written.
  static platform::FormatVolumeRequest DriverRequest(const FORMATOPTIONS& options, uint32_t dwSectorSize);
  // Formats the volume mounted at the folder volumeName ("Storage Card");
  // afterwards the raw-device and volume tables are read again. false when
  // the format failed: the thread's last error says why.
  [[nodiscard]] static bool Run(std::string_view volumeName, const FORMATOPTIONS& options, uint32_t dwSectorSize);
};
