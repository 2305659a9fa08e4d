#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DeviceIo.h"

// One raw storage device. Values shown in the volume-information views
// carry a ready-made display line (the *Line fields), built from the
// string table when the value is set.
struct DSKINFO {
  int32_t nVolumeIndex = -1;  // index of the matching FATINFO, -1 for none
  std::string strDevice;      // "DSK1:"
  uint32_t dwCardType = 0;
  std::string strCardType;
  std::string strCardTypeLine;
  std::string strSerialNumber;
  std::string strManufacturerID;
  std::string strManufacturer;
  std::string strManufacturerLine;
  std::string strDetails;
  std::string strDetailsLine;
  uint32_t dwBytesPerSector = 0;
  std::string strBytesPerSectorLine;
  uint32_t dwCylinders = 0;
  std::string strCylindersLine;
  uint32_t dwHeads = 0;
  std::string strHeadsLine;
  uint32_t dwTotalSectors = 0;
  std::string strTotalSectorsLine;
  uint32_t dwDiskFlags = 0;
  std::string strDiskFlagsLine;
  std::string strHasMBRLine;
  std::string strCHSUncertainLine;
  std::string strLowLevelFormatLine;
  std::string strPageableLine;
  std::string strReadOnlyLine;
  uint64_t qwSize = 0;  // all bits set when the geometry could not be read
  std::string strSize;
  std::string strSizeLine;
};

// The raw storage devices of the handheld: discovery into the raw-device
// table, the single bound device handle, sector reads and writes, format
// requests and card-type texts. Static state only; records are owned by the table and live until the
// next Refresh.
class CDsk {
 public:
  static constexpr uint32_t kStorageIdReplySize = 1040;
  static constexpr int kMaxDevices = 15;

  // Format types of FormatVolume.
  static constexpr uint32_t kFormatFAT12 = platform::kFormatFat12;
  static constexpr uint32_t kFormatFAT16 = platform::kFormatFat16;
  static constexpr uint32_t kFormatFAT32 = platform::kFormatFat32;

  static bool Initialize();
  static bool Refresh();
  static int EnumerateFlashDisks();
  static int EnumerateFlashDiskPrefix(std::string_view prefix);
  static int GetCardCount();
  // nullptr for a bad index (warned about when it is past the end).
  static DSKINFO* GetCardDI(int index);

  // Opens a device; the handle becomes the bound handle. 0 on failure.
  static platform::DeviceHandle BindDriver(std::string_view name);
  // BindDriver without log lines and without the last bind error.
  static platform::DeviceHandle ProbeDriver(std::string_view name);
  // Closes the bound handle; handle only selects what is logged. A close
  // that fails is logged here, and the handle is unbound all the same: the
  // result is for callers that tell more (FATClose).
  static bool UnbindDriver(platform::DeviceHandle handle);
  static platform::DeviceHandle GetDriverHandle();
  static uint32_t GetLastBindError();

  // reply holds kStorageIdReplySize bytes.
  [[nodiscard]] static bool GetStorageID(std::string_view name, uint8_t* reply, DSKINFO* pDI);
  // The manufacturer identifier and serial number of a storage identifier
  // reply of kStorageIdReplySize bytes, "N/A" where the reply has none.
  static void ReadStorageIdTexts(const uint8_t* reply, DSKINFO* pDI);
  static void DecodeStorageID(DSKINFO* pDI);
  [[nodiscard]] static bool GetDiskInfo(std::string_view name, platform::DiskInfo* geometry, DSKINFO* pDI);

  [[nodiscard]] static bool ReadSectors(platform::DeviceHandle handle, uint32_t first, uint32_t count,
                                        uint32_t sectorSize, void* buffer);
  // Writes count sectors of the pattern (or of source when given); the
  // elapsed milliseconds, at least 1, or 0 on failure.
  [[nodiscard]] static uint32_t WritePattern(platform::DeviceHandle handle, uint32_t first, uint32_t count,
                                             uint32_t sectorSize, uint32_t pattern, const void* source);
  // A write barrier: every sector written so far is on the medium.
  [[nodiscard]] static bool FlushCache(platform::DeviceHandle handle);

  // Logical format through the volume driver strRes ("\Storage Card\VOL:");
  // dwFormat is one of kFormatFAT*, dwParam the option bits.
  [[nodiscard]] static bool FormatVolume(std::string_view strRes, uint32_t dwFormat, uint32_t dwParam,
                                         uint32_t dwsecClus, uint32_t dwSectSize, uint32_t dwRootEntries,
                                         uint32_t dwVolumeSize);
  // The volume format request that FormatVolume sends for these arguments.
  static platform::FormatVolumeRequest MakeFormatRequest(uint32_t dwFormat, uint32_t dwParam, uint32_t dwsecClus,
                                                         uint32_t dwSectSize, uint32_t dwRootEntries,
                                                         uint32_t dwVolumeSize);
  // Low-level format of the raw device strRes ("DSK1:").
  [[nodiscard]] static bool FormatMedia(std::string_view strRes);

  static void ReleaseMemory();

  static std::string GetCardTypeText(uint32_t code);
};
