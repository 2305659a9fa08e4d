#include "fat/BootSector.h"

#include <algorithm>
#include <string>

#include "app/AppLog.h"
#include "platform/Device.h"
#include "platform/Mbr.h"
#include "platform/Memory.h"
#include "platform/Text.h"
#include "storage/Dsk.h"

namespace {

// Boot sector layout (little-endian).
constexpr uint32_t kJmpBoot = 0;
constexpr uint32_t kOEMName = 3;
constexpr uint32_t kBytsPerSec = 11;
constexpr uint32_t kSecPerClus = 13;
constexpr uint32_t kRsvdSecCnt = 14;
constexpr uint32_t kNumFATs = 16;
constexpr uint32_t kRootEntCnt = 17;
constexpr uint32_t kTotSec16 = 19;
constexpr uint32_t kMedia = 21;
constexpr uint32_t kFATSz16 = 22;
constexpr uint32_t kSecPerTrk = 24;
constexpr uint32_t kNumHeads = 26;
constexpr uint32_t kHiddSec = 28;
constexpr uint32_t kTotSec32 = 32;
constexpr uint32_t kFATSz32 = 36;
constexpr uint32_t kExtFlags = 40;
constexpr uint32_t kFSVer = 42;
constexpr uint32_t kRootClus = 44;
constexpr uint32_t kFSInfo = 48;
constexpr uint32_t kBkBootSec = 50;
constexpr uint32_t kExtBootFAT16 = 36;  // BS_DrvNum and what follows it
constexpr uint32_t kExtBootFAT32 = 64;
constexpr uint32_t kSignature = 510;
// Offsets within the extended boot fields.
constexpr uint32_t kDrvNum = 0;
constexpr uint32_t kReserved1 = 1;
constexpr uint32_t kBootSig = 2;
constexpr uint32_t kVolID = 3;
constexpr uint32_t kVolLab = 7;
constexpr uint32_t kFilSysType = 18;

constexpr uint16_t kBootSignature = 0xAA55;
constexpr uint8_t kExtendedBootSignature = 0x29;
constexpr uint32_t kDirEntrySize = 32;
constexpr uint32_t kFAT12MaxClusters = 4085;
constexpr uint32_t kFAT16MaxClusters = 65525;
constexpr uint32_t kActiveFATFlag = 0x80;
constexpr uint32_t kActiveFATMask = 0x0F;

// FSINFO layout.
constexpr uint32_t kFSILeadSig = 0;
constexpr uint32_t kFSIStrucSig = 484;
constexpr uint32_t kFSIFreeCount = 488;
constexpr uint32_t kFSINextFree = 492;
constexpr uint32_t kFSITrailSig = 508;
constexpr uint32_t kFSILeadSignature = 0x41615252;
constexpr uint32_t kFSIStrucSignature = 0x61417272;
constexpr uint32_t kFSITrailSignature = 0xAA550000;

// How far the scans look: the first sectors of the device hold the boot
// sector, possibly behind a partition table, or a backup copy of it.
constexpr uint32_t kBootScanSectors = 65535;
constexpr uint32_t kBPBScanSectors = 4096;
constexpr uint32_t kDumpLineBytes = 16;

uint32_t Get8(const uint8_t* p, uint32_t at) { return p[at]; }
uint32_t Get16(const uint8_t* p, uint32_t at) { return p[at] | (p[at + 1] << 8); }
uint32_t Get32(const uint8_t* p, uint32_t at) { return Get16(p, at) | (Get16(p, at + 2) << 16); }

bool IsValidJmpBoot(const uint8_t* p) {
  return (p[kJmpBoot] == 0xEB && p[kJmpBoot + 2] == 0x90) || p[kJmpBoot] == 0xE9;
}
bool IsValidBytsPerSec(uint32_t v) { return v == 512 || v == 1024 || v == 2048 || v == 4096; }
bool IsValidSecPerClus(uint32_t v) { return v >= 1 && v <= 128 && (v & (v - 1)) == 0; }
bool IsValidMedia(uint32_t v) { return v == 0xF0 || v >= 0xF8; }

// A fixed-width text of the sector, up to its first NUL.
std::string SectorText(const uint8_t* p, uint32_t at, uint32_t width) {
  const auto* begin = reinterpret_cast<const char*>(p + at);
  const std::string bytes(begin, std::find(begin, begin + width, '\0'));
  return platform::AnsiToUtf8(bytes, platform::Device::AnsiCodePage());
}

}  // namespace

void CBootSector::DumpSector(const uint8_t* pBuffer, uint32_t dwSize) {
  for (uint32_t line = 0; line < dwSize / kDumpLineBytes; ++line) {
    std::string text = FormatText("  [0x%04x]  ", line * kDumpLineBytes);
    for (uint32_t i = 0; i < kDumpLineBytes; ++i) text += FormatText("0x%02x ", pBuffer[line * kDumpLineBytes + i]);
    LogNotice("%s", text);
  }
}

bool CBootSector::IsUsableSectorSize(uint32_t dwSectorSize) {
  if (IsValidBytsPerSec(dwSectorSize)) return true;
  LogError("  The device reports %d bytes per sector, which no FAT volume uses, aborting...", dwSectorSize);
  return false;
}

bool CBootSector::IsFSInfoSector(const uint8_t* pSector, uint32_t dwSector) {
  if (Get32(pSector, kFSILeadSig) != kFSILeadSignature || Get32(pSector, kFSIStrucSig) != kFSIStrucSignature ||
      Get32(pSector, kFSITrailSig) != kFSITrailSignature) {
    return false;
  }
  LogNotice("  Found the FSINFO sector at sector %d", dwSector);
  LogNotice("  Last free known cluster on the volume = %d", Get32(pSector, kFSIFreeCount));
  LogNotice("  Driver should start looking for free clusters at cluster %d", Get32(pSector, kFSINextFree));
  return true;
}

bool CBootSector::IsBootSectorCandidate(const uint8_t* pSector, uint32_t dwSector, uint32_t dwSize) {
  if (Get16(pSector, kSignature) != kBootSignature || !IsValidJmpBoot(pSector)) return false;
  LogNotice("  Boot sector candidate at sector %d:", dwSector);
  DumpSector(pSector, dwSize);
  if (!IsValidBytsPerSec(Get16(pSector, kBytsPerSec))) {
    LogNotice("  Not a boot sector, (invalid BPB_BytsPerSec) continuing...");
    return false;
  }
  if (!IsValidSecPerClus(Get8(pSector, kSecPerClus))) {
    LogNotice("  Not a boot sector (invalid BPB_SecPerClus), continuing...");
    return false;
  }
  LogNotice("  Found the boot sector at sector %d", dwSector);
  LogNotice("  BS_jmpBoot[0] = 0x%x, BS_jmpBoot[1] = 0x%x, BS_jmpBoot[2] = 0x%x", pSector[0], pSector[1], pSector[2]);
  return true;
}

uint32_t CBootSector::GetBootSectorNumber(FATVOLUME* pVol, platform::DeviceHandle hDev, const DSKINFO* pDskInfo) {
  const uint32_t dwSectorSize = pDskInfo->dwBytesPerSector;
  pVol->dwBootSector = kFATNone;
  if (!IsUsableSectorSize(dwSectorSize)) return kFATNone;
  auto* pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(dwSectorSize));
  if (!pBuffer) {
    LogError("  Failed to allocate %d bytes to hold a single sector, aborting...", dwSectorSize);
    return kFATNone;
  }
  uint32_t dwBoot = kFATNone;
  uint32_t dwFromFSInfo = kFATNone;
  const uint32_t dwScan = std::min(pDskInfo->dwTotalSectors, kBootScanSectors);
  for (uint32_t sector = 0; sector < dwScan && dwBoot == kFATNone; ++sector) {
    if (!CDsk::ReadSectors(hDev, sector, 1, dwSectorSize, pBuffer)) {
      LogNotice("  Failed reading, aborting...");
      continue;
    }
    if (IsFSInfoSector(pBuffer, sector)) dwFromFSInfo = sector - 1;
    if (IsBootSectorCandidate(pBuffer, sector, dwSectorSize)) dwBoot = sector;
  }
  FreeBlock(pBuffer, "  Error releasing the memory for the read buffer...");
  if (dwBoot != kFATNone) {
    LogNotice("  The boot sector is at sector %d", dwBoot);
  } else if (dwFromFSInfo != kFATNone) {
    dwBoot = dwFromFSInfo;
    LogNotice("  Using the FSINFO data...");
    LogNotice("  The boot sector is at sector %d", dwBoot);
  } else {
    LogWarning("  Could not find a valid boot sector");
  }
  pVol->dwBootSector = dwBoot;
  return dwBoot;
}

bool CBootSector::FindExtent(platform::DeviceHandle hDev, const DSKINFO* pDskInfo, uint8_t* pBuffer,
                             Extent* pExtent) {
  *pExtent = Extent{0, pDskInfo->dwTotalSectors, false};
  // Without a readable sector 0 the search below has the same chance.
  if (!CDsk::ReadSectors(hDev, 0, 1, pDskInfo->dwBytesPerSector, pBuffer) ||
      !platform::Mbr::HasPartitionTable(pBuffer)) {
    return true;
  }
  const auto partition = platform::Mbr::FindFatPartition(pBuffer);
  if (!partition) {
    // A boot sector whose BPB is damaged passes for a table without
    // partitions; the search below may still find a copy of it.
    if (IsValidJmpBoot(pBuffer)) return true;
    LogError("  The partition table names no FAT partition, aborting...");
    return false;
  }
  const uint64_t qwEnd = uint64_t{partition->firstSector} + partition->sectorCount;
  if (qwEnd > pDskInfo->dwTotalSectors) {
    LogError("  The FAT partition (sectors %d to %d) does not fit on the device (%d sectors), aborting...",
             partition->firstSector, qwEnd - 1, pDskInfo->dwTotalSectors);
    return false;
  }
  LogNotice("  The partition table names a FAT partition at sector %d (%d sectors)", partition->firstSector,
            partition->sectorCount);
  *pExtent = Extent{partition->firstSector, partition->sectorCount, true};
  return true;
}

bool CBootSector::FitsExtent(const FATVOLUME* pVol, const DSKINFO* pDskInfo, const Extent& extent) {
  if (pVol->dwBytsPerSec != pDskInfo->dwBytesPerSector) {
    LogError("  The BPB gives %d bytes per sector, the device has %d, aborting...", pVol->dwBytsPerSec,
             pDskInfo->dwBytesPerSector);
    return false;
  }
  const uint64_t qwVolumeEnd = uint64_t{pVol->dwBootSector} + pVol->dwTotSec;
  const uint64_t qwExtentEnd = uint64_t{extent.dwFirst} + extent.dwCount;
  if (qwVolumeEnd <= qwExtentEnd) return true;
  if (extent.bPartition) {
    LogError("  The volume (sectors %d to %d) does not lie inside its partition (sectors %d to %d), aborting...",
             pVol->dwBootSector, qwVolumeEnd - 1, extent.dwFirst, qwExtentEnd - 1);
  } else {
    LogError("  The volume (sectors %d to %d) does not fit on the device (%d sectors), aborting...", pVol->dwBootSector,
             qwVolumeEnd - 1, pDskInfo->dwTotalSectors);
  }
  return false;
}

bool CBootSector::TryBPB(FATVOLUME* pVol, platform::DeviceHandle hDev, const DSKINFO* pDskInfo, const Extent& extent,
                         uint32_t dwSector, uint8_t* pBuffer) {
  if (!CDsk::ReadSectors(hDev, dwSector, 1, pDskInfo->dwBytesPerSector, pBuffer)) {
    LogNotice("  Failed reading, aborting...");
    return false;
  }
  if (!ParseBPB(pVol, pBuffer)) {
    LogError("  Error parsing the BPB, aborting...");
    return false;
  }
  return FitsExtent(pVol, pDskInfo, extent);
}

bool CBootSector::LocateBPB(FATVOLUME* pVol, platform::DeviceHandle hDev, const DSKINFO* pDskInfo,
                            const Extent& extent, uint8_t* pBuffer) {
  uint32_t dwCandidate = extent.dwFirst;
  if (extent.bPartition) {
    pVol->dwBootSector = dwCandidate;
    LogNotice("  The boot sector is at sector %d", dwCandidate);
  } else {
    dwCandidate = GetBootSectorNumber(pVol, hDev, pDskInfo);
  }
  if (dwCandidate != kFATNone) {
    LogNotice("  Trying with sector %d first...", dwCandidate);
    if (TryBPB(pVol, hDev, pDskInfo, extent, dwCandidate, pBuffer)) return true;
  }
  LogNotice("  Will try scanning the first %d sectors to find the BPB...", kBPBScanSectors);
  const uint32_t dwScan = std::min(extent.dwCount, kBPBScanSectors);
  for (uint32_t i = 0; i < dwScan; ++i) {
    const uint32_t sector = extent.dwFirst + i;
    LogNotice("  Trying with sector %d...", sector);
    // Without a boot sector found, a copy found here is its own base.
    if (dwCandidate == kFATNone) pVol->dwBootSector = sector;
    if (TryBPB(pVol, hDev, pDskInfo, extent, sector, pBuffer)) return true;
  }
  return false;
}

bool CBootSector::OpenBPB(FATVOLUME* pVol, platform::DeviceHandle hDev, const DSKINFO* pDskInfo) {
  const uint32_t dwSectorSize = pDskInfo->dwBytesPerSector;
  if (!IsUsableSectorSize(dwSectorSize)) return false;
  auto* pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(dwSectorSize));
  if (!pBuffer) {
    LogError("  Failed to allocate %d bytes to hold a single sector, aborting...", dwSectorSize);
    return false;
  }
  Extent extent;
  const bool bAccepted =
      FindExtent(hDev, pDskInfo, pBuffer, &extent) && LocateBPB(pVol, hDev, pDskInfo, extent, pBuffer);
  FreeBlock(pBuffer, "  Error releasing the memory for the read buffer...");
  return bAccepted;
}

bool CBootSector::ParseBPB(FATVOLUME* pVol, const uint8_t* pSector) {
  if (Get16(pSector, kSignature) != kBootSignature) {
    LogWarning("  BS_Signature does not match (0x%x, should be 0x%x), aborting", Get16(pSector, kSignature),
               kBootSignature);
    return false;
  }
  if (!IsValidJmpBoot(pSector)) {
    LogWarning("  Invalid boot code format (jmpBoot[0] = 0x%x, jmpBoot[2] = 0x%x), aborting", pSector[0], pSector[2]);
  } else {
    LogNotice("  Valid boot code format (jmpBoot[0] = 0x%x, jmpBoot[2] = 0x%x)...", pSector[0], pSector[2]);
  }
  LogNotice("  BS_OEMName = '%s'", SectorText(pSector, kOEMName, 8));

  pVol->dwBytsPerSec = Get16(pSector, kBytsPerSec);
  LogNotice("  Bytes per sector: %d", pVol->dwBytsPerSec);
  if (!IsValidBytsPerSec(pVol->dwBytsPerSec)) {
    LogWarning("  Warning, invalid bytes per sector value!");
    return false;
  }
  bool bCritical = false;
  pVol->dwSecPerClus = Get8(pSector, kSecPerClus);
  LogNotice("  Sectors per cluster: %d", pVol->dwSecPerClus);
  if (!IsValidSecPerClus(pVol->dwSecPerClus)) {
    LogWarning("  Warning, invalid sectors per cluster value!");
    bCritical = true;
  }
  pVol->dwRsvdSecCnt = Get16(pSector, kRsvdSecCnt);
  pVol->dwNumFATs = Get8(pSector, kNumFATs);
  pVol->dwRootEntCnt = Get16(pSector, kRootEntCnt);
  LogNotice("  Reserved sectors: %d", pVol->dwRsvdSecCnt);
  LogNotice("  Number of FATs: %d", pVol->dwNumFATs);
  LogNotice("  Root folder entries: %d", pVol->dwRootEntCnt);
  if ((pVol->dwRootEntCnt * kDirEntrySize) % pVol->dwBytsPerSec != 0) {
    LogWarning("  Warning, root folder entries number looks strange!");
    bCritical = true;
  }
  pVol->dwTotSec = Get16(pSector, kTotSec16) ? Get16(pSector, kTotSec16) : Get32(pSector, kTotSec32);
  LogNotice("  Total sectors: %d", pVol->dwTotSec);
  pVol->dwRootDirSectors = (pVol->dwRootEntCnt * kDirEntrySize + pVol->dwBytsPerSec - 1) / pVol->dwBytsPerSec;
  LogNotice("  Root directory sectors: %d", pVol->dwRootDirSectors);
  pVol->dwFATSz = Get16(pSector, kFATSz16) ? Get16(pSector, kFATSz16) : Get32(pSector, kFATSz32);
  LogNotice("  Sectors per FAT copy: %d", pVol->dwFATSz);
  if (pVol->dwFATSz == 0) {
    LogWarning("  Warning, BPB_FATSz32 and BPB_FATSz16 are 0!");
    bCritical = true;
  }
  const uint64_t qwMetaSectors =
      uint64_t{pVol->dwFATSz} * pVol->dwNumFATs + pVol->dwRootDirSectors + pVol->dwRsvdSecCnt;
  if (qwMetaSectors > pVol->dwTotSec) {
    // The data sector count would wrap round to a huge volume.
    LogWarning("  Warning, the reserved sectors, FATs and root folder take more than the total sectors!");
    bCritical = true;
    pVol->dwDataSec = 0;
  } else {
    pVol->dwDataSec = pVol->dwTotSec - static_cast<uint32_t>(qwMetaSectors);
  }
  LogNotice("  Total data sectors: %d", pVol->dwDataSec);
  if (pVol->dwSecPerClus != 0) {
    pVol->dwCountOfClusters = pVol->dwDataSec / pVol->dwSecPerClus;
    LogNotice("  Total clusters: %d", pVol->dwCountOfClusters);
  }
  if (pVol->dwCountOfClusters < kFAT12MaxClusters) {
    pVol->btFATType = kFAT12;
    LogNotice("  Volume is FAT12");
  } else if (pVol->dwCountOfClusters < kFAT16MaxClusters) {
    pVol->btFATType = kFAT16;
    LogNotice("  Volume is FAT16");
  } else {
    pVol->btFATType = kFAT32;
    LogNotice("  Volume is FAT32");
  }
  pVol->btMedia = static_cast<uint8_t>(Get8(pSector, kMedia));
  LogNotice("  BPB_Media = 0x%x", pVol->btMedia);
  if (!IsValidMedia(pVol->btMedia)) {
    LogWarning("  Warning, BPB_Media looks suspicious (0x%x)!", pVol->btMedia);
    bCritical = true;
  }
  pVol->dwSecPerTrk = Get16(pSector, kSecPerTrk);
  pVol->dwNumHeads = Get16(pSector, kNumHeads);
  pVol->dwHiddSec = Get32(pSector, kHiddSec);
  LogNotice("  Sectors per track: %d", pVol->dwSecPerTrk);
  LogNotice("  Number of heads: %d", pVol->dwNumHeads);
  LogNotice("  Hidden sectors: %d", pVol->dwHiddSec);

  if (pVol->btFATType == kFAT32) {
    ParseFAT32Part(pVol, pSector);
  } else {
    ParseFAT16Part(pVol, pSector);
  }

  if (bCritical) {
    LogWarning("  One or more critical warnings, assuming unsuccessfull boot sector validation!");
    return false;
  }
  pVol->dwFirstDataSector = pVol->dwBootSector + pVol->dwFATSz * pVol->dwNumFATs + pVol->dwRootDirSectors +
                            pVol->dwRsvdSecCnt;
  LogNotice("  First data sector = %d", pVol->dwFirstDataSector);
  pVol->dwFirstFATSector = pVol->dwBootSector + pVol->dwRsvdSecCnt;
  LogNotice("  First FAT sector = %d", pVol->dwFirstFATSector);
  LogNotice("  Boot sector looks healthy, assuming successfull boot sector validation");
  return true;
}

void CBootSector::ParseFAT32Part(FATVOLUME* pVol, const uint8_t* pSector) {
  const uint32_t dwFlags = Get16(pSector, kExtFlags);
  LogNotice("  Extended flags = 0x%x", dwFlags);
  if (dwFlags & kActiveFATFlag) {
    pVol->nActiveFAT = static_cast<int32_t>(dwFlags & kActiveFATMask);
    LogNotice("  Active FAT = %d", pVol->nActiveFAT);
  } else {
    pVol->nActiveFAT = -1;
    LogNotice("  FAT is mirrored at runtime into all FATs");
  }
  const uint32_t dwVersion = Get16(pSector, kFSVer);
  pVol->btFSVerMajor = static_cast<uint8_t>(dwVersion >> 8);
  pVol->btFSVerMinor = static_cast<uint8_t>(dwVersion & 0x0F);
  LogNotice("  FAT version: %d.%d", pVol->btFSVerMajor, pVol->btFSVerMinor);
  pVol->dwRootClus = Get32(pSector, kRootClus);
  pVol->dwFSInfo = Get16(pSector, kFSInfo);
  const uint32_t dwBkBootSec = Get16(pSector, kBkBootSec);
  LogNotice("  Root directory cluster = %d", pVol->dwRootClus);
  LogNotice("  Sector number of the FSINFO structure = %d", pVol->dwFSInfo);
  LogNotice("  BPB_BkBootSec = %d", dwBkBootSec);
  if (dwBkBootSec != 0 && dwBkBootSec != 6) LogWarning("  Warning, BPB_BkBootSec should be equal to 0 or 6!");
  ParseExtendedBoot(pVol, pSector, kExtBootFAT32, " Warning, BS_Reserved1 should be 0!", true);
  pVol->dwFirstRootDirSector = kFATNone;
}

void CBootSector::ParseFAT16Part(FATVOLUME* pVol, const uint8_t* pSector) {
  ParseExtendedBoot(pVol, pSector, kExtBootFAT16, "  Warning, BS_Reserved1 should be 0!", false);
  pVol->btFSVerMajor = pVol->btFSVerMinor = 0xFF;
  pVol->dwRootClus = pVol->dwFSInfo = kFATNone;
  pVol->nActiveFAT = 0;
  pVol->dwFirstRootDirSector = pVol->dwBootSector + pVol->dwFATSz * pVol->dwNumFATs + pVol->dwRsvdSecCnt;
  LogNotice("  First root directory sector: %d", pVol->dwFirstRootDirSector);
}

void CBootSector::ParseExtendedBoot(FATVOLUME* pVol, const uint8_t* pSector, uint32_t dwBase,
                                    const char* pszReservedWarning, bool bFAT32) {
  LogNotice("  Int 0x13 drive number: 0x%x", Get8(pSector, dwBase + kDrvNum));
  const uint32_t dwReserved = Get8(pSector, dwBase + kReserved1);
  LogNotice("  BS_Reserved1: 0x%x", dwReserved);
  if (dwReserved != 0) LogWarning(pszReservedWarning);
  const uint32_t dwBootSig = Get8(pSector, dwBase + kBootSig);
  LogNotice("  Extended boot signature: 0x%x", dwBootSig);
  if (dwBootSig != kExtendedBootSignature) {
    pVol->dwVolID = kFATNone;
    pVol->strVolLab = "N/A";
    return;
  }
  pVol->dwVolID = Get32(pSector, dwBase + kVolID);
  LogNotice("  Volume serial number: %d", pVol->dwVolID);
  pVol->strVolLab = SectorText(pSector, dwBase + kVolLab, 11);
  LogNotice("  Volume label = '%s'", pVol->strVolLab);
  const std::string strType = SectorText(pSector, dwBase + kFilSysType, 8);
  LogNotice("  BS_FilSysType = '%s'", strType);
  const bool bExpected = bFAT32 ? strType == "FAT32   "
                                : strType == "FAT12   " || strType == "FAT16   " || strType == "FAT     ";
  if (!bExpected) LogWarning("  Warning, BS_FilSysType looks suspicious!");
}
