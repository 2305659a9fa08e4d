#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/Dsk.h"

// One mounted volume: a storage card, a file store or a network volume.
// Values shown in the volume-information views carry a ready-made display
// line (the *Line fields), built from the string table when the value is
// set. Sizes of all bits set are unknown.
struct FATINFO {
  int32_t nRawIndex = -1;  // index of the matching DSKINFO, -1 for none
  uint32_t dwMediaType = 0;
  std::string strMediaTypeLine;
  uint32_t dwMediaDescriptor = 0;
  std::string strMediaDescriptorLine;
  uint32_t dwFSVersionMajor = 0;
  uint32_t dwFSVersionMinor = 0;
  std::string strFSVersionLine;
  uint32_t dwSPLFunctions = 0;
  std::string strSPLFunctionsLine;
  uint32_t dwDevType = 0;
  std::string strDevTypeLine;
  uint32_t dwDevAttr = 0;
  std::string strDevAttrLine;
  uint32_t dwExtFlags = 0;
  std::string strExtFlagsLine;
  uint32_t dwCylinders = 0;
  std::string strCylindersLine;
  uint32_t dwBytesPerSector = 0;
  std::string strBytesPerSectorLine;
  uint32_t dwSectorsPerCluster = 0;
  std::string strSectorsPerClusterLine;
  uint32_t dwClusterSize = 0;
  std::string strClusterSizeLine;
  uint32_t dwTotalSectors = 0;
  std::string strTotalSectorsLine;
  uint32_t dwReservedSectors = 0;
  std::string strReservedSectorsLine;
  uint32_t dwHiddenSectors = 0;
  std::string strHiddenSectorsLine;
  uint32_t dwSectorsPerTrack = 0;
  std::string strSectorsPerTrackLine;
  uint32_t dwHeads = 0;
  std::string strHeadsLine;
  uint32_t dwSectorsPerFAT = 0;
  std::string strSectorsPerFATLine;
  uint32_t dwNumFATs = 0;
  std::string strNumFATsLine;
  uint32_t dwRootEntries = 0;
  std::string strRootEntriesLine;
  uint32_t dwRootCluster = 0;
  std::string strRootClusterLine;
  uint32_t dwFATType = 0;
  std::string strFATType;
  std::string strFATTypeLine;
  uint32_t dwFSInfoSector = 0;
  std::string strFSInfoSectorLine;
  uint32_t dwBackupBootSector = 0;
  std::string strBackupBootSectorLine;
  uint32_t dwUsableClusters = 0;
  std::string strUsableClustersLine;
  uint32_t dwFreeClusters = 0;
  std::string strFreeClustersLine;
  uint32_t dwUsedClusters = 0;
  std::string strUsedClustersLine;
  uint64_t qwTotalBytes = 0;
  std::string strTotalSize;
  std::string strTotalSizeLine;
  uint64_t qwUsedBytes = 0;
  std::string strUsedSize;
  std::string strUsedSizeLine;
  uint64_t qwFreeBytes = 0;
  std::string strFreeSize;
  std::string strFreeSizeLine;
  float fUsedPercent = 0;
  std::string strUsedPercent;
  std::string strUsedPercentLine;
  float fFreePercent = 0;
  std::string strFreePercent;
  std::string strFreePercentLine;
  std::string strResource;  // "\Storage Card\VOL:"
  std::string strFolder;    // "Storage Card"
  bool bStorageCard = false;
  bool bFileStore = false;
  bool bNetwork = false;
};

// The volume table: one FATINFO per volume mounted under the root, matched
// to the raw devices of CDsk. Static state only; records are owned by the
// table and live until the next Refresh or Finalize. Folder names compare
// without regard to case.
class CVolumeTable {
 public:
  static constexpr uint64_t kUnknownSize = UINT64_MAX;

  // Results of GetVolumeType.
  enum VolumeType : uint32_t {
    kVolumeNone = 0,
    kVolumeRawUnknownFAT = 1,
    kVolumeFAT12 = 2,
    kVolumeFAT16 = 3,
    kVolumeFAT32 = 4,
    kVolumeFileStore = 5,
    kVolumeNetwork = 6,
    kVolumeUnknown = 7,
  };

  static bool Initialize();
  static bool Finalize();
  static bool Refresh();
  static int EnumerateFlashVolumes();
  [[nodiscard]] static bool GetFATInfo(std::string_view resource, FATINFO* pFI);
  static void MapDRV2VOL();
  // The index of the unmatched storage-card volume whose size is closest
  // to a raw device of dwDeviceSectors, within a tenth of the larger
  // count; the first one on a tie, -1 for none.
  static int FindVolumeOnDevice(uint32_t dwDeviceSectors, const std::vector<const FATINFO*>& volumes);

  static int GetVolumeCount();
  static FATINFO* GetVolumeFI(int index);
  static FATINFO* FindVolumeByFolder(std::string_view folder);
  static uint32_t GetVolumeType(std::string_view rootPath);
  static bool IsOnMountedVolume(std::string_view path);
  static DSKINFO* GetRawDeviceName(std::string_view folder);
  static DSKINFO* FindRawResource(std::string_view device);

  static void ReleaseMemory();
};
