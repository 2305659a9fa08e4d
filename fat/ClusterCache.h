#pragma once

#include <cstdint>

#include "fat/FATEngine.h"
#include "fat/FATVolume.h"

// Cluster I/O and a small read cache of whole clusters, replaced by
// reference count. Writes go to the device at once and only refresh a
// copy the cache already holds, so it never holds data newer than the card.
class CClusterCache : public CFATEngine {
 public:
  // The absolute first sector of data cluster N, or kFATNone.
  static uint32_t GetFirstSectorOfCluster(const FATVOLUME* pVol, uint32_t dwCluster);
  [[nodiscard]] static bool ReadCluster(FATVOLUME* pVol, uint32_t dwCluster, uint8_t* pBuffer, bool bUseCache);
  [[nodiscard]] static bool WriteCluster(FATVOLUME* pVol, uint32_t dwCluster, const uint8_t* pBuffer);
  // dwCount consecutive clusters in one transfer; the read bypasses the cache.
  [[nodiscard]] static bool ReadClusterRun(FATVOLUME* pVol, uint32_t dwFirst, uint32_t dwCount, uint8_t* pBuffer);
  [[nodiscard]] static bool WriteClusterRun(FATVOLUME* pVol, uint32_t dwFirst, uint32_t dwCount,
                                            const uint8_t* pBuffer);
  // Writes dwCount sectors from dwFirstSector on of a cluster whose whole
  // new content pCluster holds.
  [[nodiscard]] static bool WriteClusterSectors(FATVOLUME* pVol, uint32_t dwCluster, uint32_t dwFirstSector,
                                                uint32_t dwCount, const uint8_t* pCluster);
  [[nodiscard]] static bool InitClustCache(FATVOLUME* pVol);
  static bool ReleaseClustCache(FATVOLUME* pVol);
  [[nodiscard]] static bool FindClusterInCache(FATVOLUME* pVol, uint32_t dwCluster, uint8_t* pBuffer);
  static void PlaceClusterInCache(FATVOLUME* pVol, uint32_t dwCluster, const uint8_t* pData);

  static uint32_t ClusterBytes(const FATVOLUME* pVol) { return pVol->dwSecPerClus * pVol->dwBytsPerSec; }

 private:
  static void RefreshCachedClusters(FATVOLUME* pVol, uint32_t dwFirst, uint32_t dwCount, const uint8_t* pData);
  static bool IsClusterRun(const FATVOLUME* pVol, uint32_t dwFirst, uint32_t dwCount) {
    return dwCount != 0 && dwFirst >= 2 && dwFirst - 2 < pVol->dwCountOfClusters &&
           dwCount <= pVol->dwCountOfClusters - (dwFirst - 2);
  }
  static uint8_t* SlotData(const FATVOLUME* pVol, uint32_t dwSlot) {
    return pVol->pClustCacheBuffer + static_cast<size_t>(dwSlot) * ClusterBytes(pVol);
  }
};
