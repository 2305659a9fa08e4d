#pragma once

#include <cstdint>
#include <vector>

#include "fat/FATCache.h"
#include "fat/FATVolume.h"

// FAT entries: where the entry of a cluster lies in a FAT copy, how FAT12,
// FAT16 and FAT32 encode it, and what its value means. The cached copy is
// read and changed through the FAT cache, other copies on the device.
class CFATTable : public CFATCache {
 public:
  // nActiveFAT, or 0 for a FAT mirrored into every copy.
  static uint32_t GetActiveFAT(const FATVOLUME* pVol);
  [[nodiscard]] static bool GetFATEntry(const FATVOLUME* pVol, uint32_t dwCluster, uint32_t dwFAT, uint32_t* pSector,
                                        uint32_t* pOffset);
  // dwFAT kFATNone: the active copy.
  [[nodiscard]] static bool GetFATClusterValue(FATVOLUME* pVol, uint32_t dwCluster, uint32_t* pValue,
                                               uint32_t dwFAT = kFATNone);
  [[nodiscard]] static bool SetFATClusterValue(FATVOLUME* pVol, uint32_t dwCluster, uint32_t dwValue,
                                               uint32_t dwFAT = kFATNone);
  [[nodiscard]] static bool SetFATClusterValueInAllFATs(FATVOLUME* pVol, uint32_t dwCluster, uint32_t dwValue);
  // Several entries at once: a copy on the device is read and written once
  // for entries whose sectors follow one another, instead of once per entry.
  struct EntryUpdate {
    uint32_t dwCluster;
    uint32_t dwValue;
  };
  [[nodiscard]] static bool SetFATClusterValuesInAllFATs(FATVOLUME* pVol, const std::vector<EntryUpdate>& updates);

  static bool IsEndOfChain(const FATVOLUME* pVol, uint32_t dwValue);
  static bool IsBadCluster(const FATVOLUME* pVol, uint32_t dwValue);
  static bool IsFreeCluster(const FATVOLUME* pVol, uint32_t dwValue);
  static bool IsReservedValue(const FATVOLUME* pVol, uint32_t dwValue);
  // A link a chain may follow: a data cluster of the volume.
  static bool IsDataCluster(const FATVOLUME* pVol, uint32_t dwCluster) {
    return dwCluster >= 2 && dwCluster - 2 < pVol->dwCountOfClusters;
  }

 private:
  // Sectors an access of the entry takes: a FAT12 entry may straddle two.
  static uint32_t SectorsForEntry(const FATVOLUME* pVol, uint32_t dwSector, uint32_t dwFAT);
  static uint32_t DecodeEntry(const FATVOLUME* pVol, uint32_t dwCluster, const uint8_t* p);
  static void EncodeEntry(const FATVOLUME* pVol, uint32_t dwCluster, uint32_t dwValue, uint8_t* p);
  static bool IsCachedCopy(const FATVOLUME* pVol, uint32_t dwFAT) {
    return pVol->bFATCached && pVol->dwCachedFAT == dwFAT;
  }
  // A copy's entries changed on the device with one read and one write per
  // run of their sectors; a batch that failed is not repeated entry by
  // entry, so the failure shows.
  enum class Batch { kNotBatched, kWritten, kFailed };
  static Batch UpdateCopyDirect(FATVOLUME* pVol, uint32_t dwFAT, const std::vector<EntryUpdate>& updates);
  // Reads the entry from the device; with pNewValue also changes it there.
  [[nodiscard]] static bool AccessEntryDirect(FATVOLUME* pVol, uint32_t dwCluster, uint32_t dwSector, uint32_t dwOffset,
                              uint32_t dwCount, uint32_t* pValue, const uint32_t* pNewValue);
};
