/*
 * Finds the boot sector of a FAT volume on a raw device and fills the FATVOLUME with the geometry
 * its BPB gives. OpenBPB leads the way: FindExtent settles which sectors may hold the volume,
 * LocateBPB tries the likeliest sector and then scans, and ParseBPB with FitsExtent decides on
 * each sector tried. Both searches go through ScanSectors and differ only in their visitor. Sector
 * numbers count from the start of the device, and dwBootSector must be set before ParseBPB runs,
 * because the FAT, root folder and data positions are computed from it.
 */
#include "fat/BootSector.h"

#include <algorithm>
#include <string>

#include "app/AppLog.h"
#include "platform/Device.h"
#include "platform/FatBootCheck.h"
#include "platform/FatLayout.h"
#include "platform/Mbr.h"
#include "platform/Memory.h"
#include "platform/Text.h"

using namespace platform::fatlayout;

namespace {

// How far the scans look: the first sectors of the device hold the boot
// sector, possibly behind a partition table, or a backup copy of it.
constexpr uint32_t kBootScanSectors = 65535;
constexpr uint32_t kScanRun = 64;  // sectors read at a time by the scans
// Limit of the fallback scan in LocateBPB, counted from the start of the extent rather than of the
// device.
constexpr uint32_t kBPBScanSectors = 4096;
constexpr uint32_t kDumpLineBytes = 16;

// Accepts the two x86 jumps a boot sector may begin with: a short jump followed by a NOP (EB xx
// 90) or a near jump (E9).
bool IsValidJmpBoot(const uint8_t* p) {
  return (p[bs::kJump] == 0xEB && p[bs::kJump + 2] == 0x90) || p[bs::kJump] == 0xE9;
}
bool IsValidBytsPerSec(uint32_t v) { return v == 512 || v == 1024 || v == 2048 || v == 4096; }
// A power of two shares no bit with the number below it: 8 & 7 is 0, while 12 & 11 is 8. Zero
// would pass that test too, hence the lower bound.
bool IsValidSecPerClus(uint32_t v) { return v >= 1 && v <= 128 && (v & (v - 1)) == 0; }

// A fixed-width text of the sector, up to its first NUL.
std::string SectorText(const uint8_t* p, size_t at, size_t width) {
  const auto* begin = reinterpret_cast<const char*>(p + at);
  // The field need not hold a NUL, so the search stops at its width. Padding spaces are kept, and
  // the comparison of the file system type in ParseExtendedBoot counts on them.
  const std::string bytes(begin, std::find(begin, begin + width, '\0'));
  return platform::AnsiToUtf8(bytes, platform::Device::AnsiCodePage());
}

}  // namespace

void CBootSector::DumpSector(const uint8_t* pBuffer, uint32_t dwSize) {
  // Formatting a sector costs more than reading it; nothing is built unless it is written.
  if (!g_AppLogSettings.dwLogNotice) return;
  for (uint32_t line = 0; line < dwSize / kDumpLineBytes; ++line) {
    std::string text = FormatText("  [0x%04x]  ", line * kDumpLineBytes);
    for (uint32_t i = 0; i < kDumpLineBytes; ++i) text += FormatText("0x%02x ", pBuffer[line * kDumpLineBytes + i]);
    LogNotice("%s", text);
  }
}

// Called before a buffer is sized by the device's sector size. The checks read fixed offsets up to
// the signature at the end of the first 512 bytes, so a smaller sector would be read past its end.
bool CBootSector::IsUsableSectorSize(uint32_t dwSectorSize) {
  if (IsValidBytsPerSec(dwSectorSize)) return true;
  LogError("  The device reports %d bytes per sector, which no FAT volume uses, aborting...", dwSectorSize);
  return false;
}

bool CBootSector::IsFSInfoSector(const uint8_t* pSector, uint32_t dwSector) {
  // The trail first: it ends like a boot sector, so most sectors fail it at once.
  if (Get32(pSector + fsinfo::kTrailSignature) != fsinfo::kTrailValue ||
      Get32(pSector + fsinfo::kLeadSignature) != fsinfo::kLeadValue ||
      Get32(pSector + fsinfo::kStructSignature) != fsinfo::kStructValue) {
    return false;
  }
  // The free count and the hint are only logged; nothing of them reaches the volume.
  LogNotice("  Found the FSINFO sector at sector %d", dwSector);
  LogNotice("  Last free known cluster on the volume = %d", Get32(pSector + fsinfo::kFreeCount));
  LogNotice("  Driver should start looking for free clusters at cluster %d", Get32(pSector + fsinfo::kNextFree));
  return true;
}

// A quick filter for the scan: signature, jump, sector size and cluster size. Passing makes a
// sector a candidate only, and ParseBPB still has to accept it. dwSize serves the dump alone.
bool CBootSector::IsBootSectorCandidate(const uint8_t* pSector, uint32_t dwSector, uint32_t dwSize) {
  if (Get16(pSector + bs::kSignature) != bs::kSignatureValue || !IsValidJmpBoot(pSector)) return false;
  LogNotice("  Boot sector candidate at sector %d:", dwSector);
  DumpSector(pSector, dwSize);
  if (!IsValidBytsPerSec(Get16(pSector + bs::kBytesPerSector))) {
    LogNotice("  Not a boot sector, (invalid BPB_BytsPerSec) continuing...");
    return false;
  }
  if (!IsValidSecPerClus(pSector[bs::kSectorsPerCluster])) {
    LogNotice("  Not a boot sector (invalid BPB_SecPerClus), continuing...");
    return false;
  }
  LogNotice("  Found the boot sector at sector %d", dwSector);
  LogNotice("  BS_jmpBoot[0] = 0x%x, BS_jmpBoot[1] = 0x%x, BS_jmpBoot[2] = 0x%x", pSector[0], pSector[1], pSector[2]);
  return true;
}

// Calls visit with the device sector number and the bytes of each readable sector, in rising
// order, until visit returns true or dwCount sectors are done. The result is true only when visit
// accepted a sector, so a failed allocation looks like a search that found nothing. The bytes
// belong to a buffer reused for the next run and freed at the end, so a visitor must not keep the
// pointer.
template <typename Visit>
bool CBootSector::ScanSectors(platform::ISectorDevice* pDevice, uint32_t dwFirst, uint32_t dwCount, Visit visit) {
  const uint32_t dwSectorSize = pDevice->SectorSize();
  const uint32_t dwBufferSize = dwSectorSize * kScanRun;
  auto* pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(dwBufferSize));
  if (!pBuffer) {
    LogError("  Failed to allocate %d bytes to hold the sectors searched, aborting...", dwBufferSize);
    return false;
  }
  bool bFound = false;
  for (uint32_t done = 0; done < dwCount && !bFound; done += kScanRun) {
    // The last run may be shorter: 100 sectors are read as 64 and then 36, which keeps the read
    // inside the range asked for.
    const uint32_t dwRun = std::min(kScanRun, dwCount - done);
    // A run that fails is read again sector by sector, so that only the
    // sectors that cannot be read are left out.
    const bool bRunRead = pDevice->ReadSectors(dwFirst + done, dwRun, pBuffer);
    for (uint32_t i = 0; i < dwRun && !bFound; ++i) {
      uint8_t* pSector = pBuffer + i * dwSectorSize;
      // The single sector is read into its own slot of the run buffer, so visit finds it at the
      // same place either way. One that fails again is skipped and the scan goes on.
      if (!bRunRead && !pDevice->ReadSectors(dwFirst + done + i, 1, pSector)) {
        LogNotice("  Failed reading, aborting...");
        continue;
      }
      bFound = visit(dwFirst + done + i, pSector);
    }
  }
  FreeBlock(pBuffer, "  Error releasing the memory for the read buffer...");
  return bFound;
}

// Searches from sector 0 of the whole device and stores the result in dwBootSector as well as
// returning it; both are kFATNone when nothing was found. LocateBPB uses it only when no partition
// gives the starting sector.
uint32_t CBootSector::GetBootSectorNumber(FATVOLUME* pVol) {
  platform::ISectorDevice* pDevice = pVol->pDevice.get();
  const uint32_t dwSectorSize = pDevice->SectorSize();
  pVol->dwBootSector = kFATNone;
  if (!IsUsableSectorSize(dwSectorSize)) return kFATNone;
  uint32_t dwBoot = kFATNone;
  uint32_t dwFromFSInfo = kFATNone;
  const uint32_t dwScan = std::min(pDevice->SectorCount(), kBootScanSectors);
  ScanSectors(pDevice, 0, dwScan, [&](uint32_t sector, const uint8_t* pSector) {
    // On FAT32 the FSINFO sector normally follows its boot sector, so one at sector 7 points to
    // sector 6. This is only a second choice: the scan goes on, a later FSINFO sector replaces an
    // earlier one, and a boot sector candidate outranks them all.
    if (IsFSInfoSector(pSector, sector)) dwFromFSInfo = sector - 1;
    if (IsBootSectorCandidate(pSector, sector, dwSectorSize)) dwBoot = sector;
    return dwBoot != kFATNone;
  });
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

// Sets the range the volume must lie in: the FAT partition when the table names one, otherwise the
// whole device. pBuffer must hold one sector and receives sector 0. The result is false only when
// sector 0 holds a table without a FAT partition and does not look like a boot sector itself, or
// when the partition runs past the end of the device.
bool CBootSector::FindExtent(platform::ISectorDevice* pDevice, uint8_t* pBuffer, Extent* pExtent) {
  *pExtent = Extent{0, pDevice->SectorCount(), false};
  // Without a readable sector 0 the search below has the same chance.
  if (!pDevice->ReadSectors(0, 1, pBuffer) || !platform::Mbr::HasPartitionTable(pBuffer)) return true;
  const auto partition = platform::Mbr::FindFatPartition(pBuffer);
  if (!partition) {
    // A boot sector whose BPB is damaged passes for a table without
    // partitions, and so does a sound one without its jump instruction;
    // the search below may still find either or a copy.
    BootLayout layout;
    if (IsValidJmpBoot(pBuffer) || CheckBootSector(pBuffer, &layout) == 0) return true;
    LogError("  The partition table names no FAT partition, aborting...");
    return false;
  }
  // Added in 64 bits because both numbers come from the disk. A start of 0xFFFFFF00 with 0x200
  // sectors would wrap to 0x100 in 32 bits and seem to fit.
  const uint64_t qwEnd = uint64_t{partition->firstSector} + partition->sectorCount;
  if (qwEnd > pDevice->SectorCount()) {
    LogError("  The FAT partition (sectors %d to %d) does not fit on the device (%d sectors), aborting...",
             partition->firstSector, qwEnd - 1, pDevice->SectorCount());
    return false;
  }
  LogNotice("  The partition table names a FAT partition at sector %d (%d sectors)", partition->firstSector,
            partition->sectorCount);
  *pExtent = Extent{partition->firstSector, partition->sectorCount, true};
  return true;
}

// Needs the figures ParseBPB has stored. Ends are exclusive, so a volume may fill its extent
// exactly: in a partition at sector 63 with 1000 sectors, a volume of 1000 sectors ends at 1063
// and passes, while one of 1001 is refused. Only the end is compared, since LocateBPB never places
// the boot sector before the extent.
bool CBootSector::FitsExtent(const FATVOLUME* pVol, const Extent& extent) {
  // Sector numbers computed from the BPB are used as device sector numbers, which holds only when
  // both count in sectors of the same size.
  if (pVol->dwBytsPerSec != pVol->pDevice->SectorSize()) {
    LogError("  The BPB gives %d bytes per sector, the device has %d, aborting...", pVol->dwBytsPerSec,
             pVol->pDevice->SectorSize());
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
             qwVolumeEnd - 1, pVol->pDevice->SectorCount());
  }
  return false;
}

// dwBootSector must already be set, as the parse computes positions from it and not from dwSector.
// The two differ when a backup copy is tried.
bool CBootSector::TryBPB(FATVOLUME* pVol, const Extent& extent, uint32_t dwSector, uint8_t* pBuffer) {
  if (!pVol->pDevice->ReadSectors(dwSector, 1, pBuffer)) {
    LogNotice("  Failed reading, aborting...");
    return false;
  }
  return AcceptBPB(pVol, extent, pBuffer);
}

// The parse comes first because it fills in the sector size and total that FitsExtent compares. A
// refused sector can leave its figures in pVol, so they count only once a sector has been
// accepted.
bool CBootSector::AcceptBPB(FATVOLUME* pVol, const Extent& extent, const uint8_t* pSector) {
  if (!ParseBPB(pVol, pSector)) {
    LogError("  Error parsing the BPB, aborting...");
    return false;
  }
  return FitsExtent(pVol, extent);
}

// Tries the one likely sector, then scans the start of the extent for any sector that parses and
// fits. On success pVol is filled and dwBootSector is the base its positions were computed from.
bool CBootSector::LocateBPB(FATVOLUME* pVol, const Extent& extent, uint8_t* pBuffer) {
  uint32_t dwCandidate = extent.dwFirst;
  if (extent.bPartition) {
    // The partition's first sector stays the base even if the BPB is later read from a copy. With
    // a partition at 2048 whose boot sector is damaged and a copy at 2054, positions are still
    // counted from 2048.
    pVol->dwBootSector = dwCandidate;
    LogNotice("  The boot sector is at sector %d", dwCandidate);
  } else {
    dwCandidate = GetBootSectorNumber(pVol);
  }
  if (dwCandidate != kFATNone) {
    LogNotice("  Trying with sector %d first...", dwCandidate);
    if (TryBPB(pVol, extent, dwCandidate, pBuffer)) return true;
  }
  LogNotice("  Will try scanning the first %d sectors to find the BPB...", kBPBScanSectors);
  const uint32_t dwScan = std::min(extent.dwCount, kBPBScanSectors);
  // The scan starts at the first sector of the extent again, so the candidate just refused may be
  // tried a second time.
  return ScanSectors(pVol->pDevice.get(), extent.dwFirst, dwScan, [&](uint32_t sector, const uint8_t* pSector) {
    LogNotice("  Trying with sector %d...", sector);
    // Without a boot sector found, a copy found here is its own base.
    if (dwCandidate == kFATNone) pVol->dwBootSector = sector;
    return AcceptBPB(pVol, extent, pSector);
  });
}

// Entry point of the search; pVol must already hold its device. A single sector buffer serves
// FindExtent and LocateBPB in turn, and it is released whether or not a BPB was accepted.
// LocateBPB runs only after FindExtent has succeeded, so it never sees an extent that was refused.
bool CBootSector::OpenBPB(FATVOLUME* pVol) {
  const uint32_t dwSectorSize = pVol->pDevice->SectorSize();
  if (!IsUsableSectorSize(dwSectorSize)) return false;
  auto* pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(dwSectorSize));
  if (!pBuffer) {
    LogError("  Failed to allocate %d bytes to hold a single sector, aborting...", dwSectorSize);
    return false;
  }
  Extent extent;
  const bool bAccepted =
      FindExtent(pVol->pDevice.get(), pBuffer, &extent) && LocateBPB(pVol, extent, pBuffer);
  FreeBlock(pBuffer, "  Error releasing the memory for the read buffer...");
  return bAccepted;
}

// Checks one sector as a boot sector and copies its figures into pVol. CheckBootSector reports the
// problems as a set of bits. Apart from the sector size, they are only logged while the fields are
// read and lead to refusal at the end, so the log names all of them at once.
bool CBootSector::ParseBPB(FATVOLUME* pVol, const uint8_t* pSector) {
  // Most sectors a search tries fail here, before anything else is read.
  if (Get16(pSector + bs::kSignature) != bs::kSignatureValue) {
    LogWarning("  BS_Signature does not match (0x%x, should be 0x%x), aborting", Get16(pSector + bs::kSignature),
               bs::kSignatureValue);
    return false;
  }
  BootLayout layout;
  const uint32_t dwProblems = CheckBootSector(pSector, &layout);
  // A wrong jump is logged here but does not end the parse; the refusal below rests on dwProblems.
  if (!IsValidJmpBoot(pSector)) {
    LogWarning("  Invalid boot code format (jmpBoot[0] = 0x%x, jmpBoot[2] = 0x%x), aborting", pSector[0], pSector[2]);
  } else {
    LogNotice("  Valid boot code format (jmpBoot[0] = 0x%x, jmpBoot[2] = 0x%x)...", pSector[0], pSector[2]);
  }
  LogNotice("  BS_OEMName = '%s'", SectorText(pSector, bs::kOemName, bs::kOemNameLength));
  pVol->dwBytsPerSec = layout.bytesPerSector;
  LogNotice("  Bytes per sector: %d", pVol->dwBytsPerSec);
  // Stops at once, before the geometry is stored or logged.
  if (dwProblems & kBadBytesPerSector) {
    LogWarning("  Warning, invalid bytes per sector value!");
    return false;
  }
  LogGeometry(pVol, pSector, layout, dwProblems);
  // LogGeometry has to run first, since it sets btFATType and the sizes ParseFAT16Part adds up.
  if (pVol->btFATType == kFAT32) {
    ParseFAT32Part(pVol, pSector, dwProblems);
  } else {
    ParseFAT16Part(pVol, pSector);
  }
  if (dwProblems != 0) {
    LogWarning("  One or more critical warnings, assuming unsuccessfull boot sector validation!");
    return false;
  }
  // The volume is laid out as reserved sectors, FAT copies, root folder area, data. With the boot
  // sector at 63, 1 reserved sector, 2 FATs of 250 sectors and 32 root folder sectors, the first
  // FAT is at 64 and the data starts at 63 + 500 + 32 + 1 = 596. A sector with problems never gets
  // this far, so these two fields are set only from a sound BPB.
  pVol->dwFirstDataSector = pVol->dwBootSector + pVol->dwFATSz * pVol->dwNumFATs + pVol->dwRootDirSectors +
                            pVol->dwRsvdSecCnt;
  LogNotice("  First data sector = %d", pVol->dwFirstDataSector);
  pVol->dwFirstFATSector = pVol->dwBootSector + pVol->dwRsvdSecCnt;
  LogNotice("  First FAT sector = %d", pVol->dwFirstFATSector);
  LogNotice("  Boot sector looks healthy, assuming successfull boot sector validation");
  return true;
}

// Stores the geometry in pVol as well as logging it, so it must run whatever the log settings are.
// It refuses nothing: each problem bit becomes a warning and ParseBPB decides afterwards.
void CBootSector::LogGeometry(FATVOLUME* pVol, const uint8_t* pSector, const BootLayout& layout,
                              uint32_t dwProblems) {
  pVol->dwSecPerClus = layout.sectorsPerCluster;
  LogNotice("  Sectors per cluster: %d", pVol->dwSecPerClus);
  if (dwProblems & kBadSectorsPerCluster) LogWarning("  Warning, invalid sectors per cluster value!");
  pVol->dwRsvdSecCnt = layout.reservedSectors;
  pVol->dwNumFATs = layout.numFats;
  pVol->dwRootEntCnt = layout.rootEntries;
  LogNotice("  Reserved sectors: %d", pVol->dwRsvdSecCnt);
  if (dwProblems & kNoReservedSectors) LogWarning("  Warning, BPB_RsvdSecCnt is 0!");
  LogNotice("  Number of FATs: %d", pVol->dwNumFATs);
  // Without a FAT copy no FAT size is checked against the volume.
  if (dwProblems & kNoFats) LogWarning("  Warning, BPB_NumFATs is 0!");
  LogNotice("  Root folder entries: %d", pVol->dwRootEntCnt);
  if (dwProblems & kRootEntriesNotWholeSectors) LogWarning("  Warning, root folder entries number looks strange!");
  pVol->dwTotSec = layout.totalSectors;
  LogNotice("  Total sectors: %d", pVol->dwTotSec);
  pVol->dwRootDirSectors = layout.rootDirSectors;
  LogNotice("  Root directory sectors: %d", pVol->dwRootDirSectors);
  pVol->dwFATSz = layout.fatSectors;
  LogNotice("  Sectors per FAT copy: %d", pVol->dwFATSz);
  if (dwProblems & kNoFatSize) LogWarning("  Warning, BPB_FATSz32 and BPB_FATSz16 are 0!");
  // A data sector count that would wrap round to a huge volume is 0.
  pVol->dwDataSec = layout.dataSectors;
  LogNotice("  Total data sectors: %d", pVol->dwDataSec);
  // One problem bit covers two cases, told apart by the sector count: nothing is left for data, or
  // something is left but less than a cluster, such as 5 sectors where a cluster takes 8.
  if ((dwProblems & kNoDataArea) && pVol->dwDataSec == 0) {
    LogWarning("  Warning, the reserved sectors, FATs and root folder take more than the total sectors!");
  } else if (dwProblems & kNoDataArea) {
    LogWarning("  Warning, the data area holds no whole cluster!");
  }
  pVol->dwCountOfClusters = layout.clusterCount;
  // The cluster count is a division by the sectors per cluster, so it says nothing when that is 0.
  if (pVol->dwSecPerClus != 0) LogNotice("  Total clusters: %d", pVol->dwCountOfClusters);
  if (dwProblems & kTooManyClusters) LogWarning("  Warning, more clusters than FAT32 can number!");
  // Any width other than 12 or 16 bits becomes FAT32.
  pVol->btFATType = layout.fatBits == 12 ? kFAT12 : layout.fatBits == 16 ? kFAT16 : kFAT32;
  LogNotice("  Volume is FAT%d", layout.fatBits);
  if (dwProblems & kNoRootEntries) LogWarning("  Warning, a FAT%d volume without root folder entries!", layout.fatBits);
  if (dwProblems & kFatTooSmall)
    LogWarning("  Warning, a FAT of %d sectors is too small for %d clusters!", pVol->dwFATSz, pVol->dwCountOfClusters);
  pVol->btMedia = layout.media;
  LogNotice("  BPB_Media = 0x%x", pVol->btMedia);
  if (dwProblems & kBadMedia) LogWarning("  Warning, BPB_Media looks suspicious (0x%x)!", pVol->btMedia);
  // These three are taken from the sector unchecked. The hidden sectors play no part in the
  // positions computed here, which start from dwBootSector.
  pVol->dwSecPerTrk = Get16(pSector + bs::kSectorsPerTrack);
  pVol->dwNumHeads = Get16(pSector + bs::kHeads);
  pVol->dwHiddSec = Get32(pSector + bs::kHiddenSectors);
  LogNotice("  Sectors per track: %d", pVol->dwSecPerTrk);
  LogNotice("  Number of heads: %d", pVol->dwNumHeads);
  LogNotice("  Hidden sectors: %d", pVol->dwHiddSec);
}

// Reads the fields that only a FAT32 boot sector has. Problems are only warned about, as ParseBPB
// refuses the sector afterwards.
void CBootSector::ParseFAT32Part(FATVOLUME* pVol, const uint8_t* pSector, uint32_t dwProblems) {
  const uint32_t dwFlags = Get16(pSector + bs::kExtFlags);
  LogNotice("  Extended flags = 0x%x", dwFlags);
  // nActiveFAT is the number of the one FAT in use when mirroring is off, and -1 when every copy
  // is kept the same. Flags of 0x81, for example, give FAT 1.
  if (dwFlags & bs::kMirroredFatsOff) {
    pVol->nActiveFAT = static_cast<int32_t>(dwFlags & bs::kActiveFatMask);
    LogNotice("  Active FAT = %d", pVol->nActiveFAT);
    if (dwProblems & kActiveFatMissing) LogWarning("  Warning, the volume has no FAT %d!", pVol->nActiveFAT);
  } else {
    pVol->nActiveFAT = -1;
    LogNotice("  FAT is mirrored at runtime into all FATs");
  }
  const uint32_t dwVersion = Get16(pSector + bs::kFsVersion);
  pVol->btFSVerMajor = static_cast<uint8_t>(dwVersion >> 8);
  pVol->btFSVerMinor = static_cast<uint8_t>(dwVersion & 0x0F);
  LogNotice("  FAT version: %d.%d", pVol->btFSVerMajor, pVol->btFSVerMinor);
  pVol->dwRootClus = Get32(pSector + bs::kRootCluster);
  pVol->dwFSInfo = Get16(pSector + bs::kFsInfoSector);
  const uint32_t dwBkBootSec = Get16(pSector + bs::kBackupBootSector);
  LogNotice("  Root directory cluster = %d", pVol->dwRootClus);
  if (dwProblems & kRootClusterOutside) LogWarning("  Warning, the root directory cluster lies outside the volume!");
  if (dwProblems & kFat32With16BitFatSize) LogWarning("  Warning, BPB_FATSz16 is not 0 on a FAT32 volume!");
  LogNotice("  Sector number of the FSINFO structure = %d", pVol->dwFSInfo);
  LogNotice("  BPB_BkBootSec = %d", dwBkBootSec);
  // An unusual backup position only gives a warning; the number is not stored, and LocateBPB finds
  // copies by scanning.
  if (dwBkBootSec != 0 && dwBkBootSec != 6) LogWarning("  Warning, BPB_BkBootSec should be equal to 0 or 6!");
  ParseExtendedBoot(pVol, pSector, bs::kExtended32, " Warning, BS_Reserved1 should be 0!", true);
  // A FAT32 root folder is a cluster chain starting at dwRootClus, so it has no fixed first
  // sector.
  pVol->dwFirstRootDirSector = kFATNone;
}

// Serves FAT12 as well as FAT16. Neither has a version, a root cluster or an FSINFO sector, so
// those fields get marker values that replace any left by a sector tried earlier.
void CBootSector::ParseFAT16Part(FATVOLUME* pVol, const uint8_t* pSector) {
  ParseExtendedBoot(pVol, pSector, bs::kExtended16, "  Warning, BS_Reserved1 should be 0!", false);
  pVol->btFSVerMajor = pVol->btFSVerMinor = 0xFF;
  pVol->dwRootClus = pVol->dwFSInfo = kFATNone;
  pVol->nActiveFAT = 0;
  // The fixed root folder area follows the last FAT copy. With the boot sector at 63, 1 reserved
  // sector and 2 FATs of 250 sectors it starts at 564.
  pVol->dwFirstRootDirSector = pVol->dwBootSector + pVol->dwFATSz * pVol->dwNumFATs + pVol->dwRsvdSecCnt;
  LogNotice("  First root directory sector: %d", pVol->dwFirstRootDirSector);
}

// The same group of fields lies at a different offset on FAT32 than on FAT12 and FAT16, so the
// caller passes its base as dwBase.
void CBootSector::ParseExtendedBoot(FATVOLUME* pVol, const uint8_t* pSector, uint32_t dwBase,
                                    const char* pszReservedWarning, bool bFAT32) {
  LogNotice("  Int 0x13 drive number: 0x%x", pSector[dwBase + bs::kDriveNumber]);
  const uint32_t dwReserved = pSector[dwBase + bs::kReserved1];
  LogNotice("  BS_Reserved1: 0x%x", dwReserved);
  if (dwReserved != 0) LogWarning(pszReservedWarning);
  const uint32_t dwBootSig = pSector[dwBase + bs::kBootSignature];
  LogNotice("  Extended boot signature: 0x%x", dwBootSig);
  // The serial number, label and type text are present only behind this signature. Without it the
  // bytes there may be anything, so pVol gets kFATNone and "N/A" instead.
  if (dwBootSig != bs::kExtendedBootSignature) {
    pVol->dwVolID = kFATNone;
    pVol->strVolLab = "N/A";
    return;
  }
  pVol->dwVolID = Get32(pSector + dwBase + bs::kVolumeId);
  LogNotice("  Volume serial number: %d", pVol->dwVolID);
  pVol->strVolLab = SectorText(pSector, dwBase + bs::kVolumeLabel, bs::kLabelLength);
  LogNotice("  Volume label = '%s'", pVol->strVolLab);
  const std::string strType = SectorText(pSector, dwBase + bs::kFsType, bs::kFsTypeLength);
  LogNotice("  BS_FilSysType = '%s'", strType);
  // The names are compared with their padding to eight characters. A mismatch only gives a
  // warning, because the type in use was already set from the layout.
  const bool bExpected = bFAT32 ? strType == "FAT32   "
                                : strType == "FAT12   " || strType == "FAT16   " || strType == "FAT     ";
  if (!bExpected) LogWarning("  Warning, BS_FilSysType looks suspicious!");
}
