/*
 * Turns cluster numbers into sector transfers on the device and keeps a small set of whole
 * clusters in memory for reads. A read may be answered from a slot; otherwise it goes to the
 * device and its result is offered to the cache. Writes go straight to the device, and only when
 * they succeed are slots that already hold those clusters overwritten. All state lives in the
 * volume structure, where zero slots means there is no cache and every read goes to the device.
 */
#include "fat/ClusterCache.h"

#include <cstring>

#include "app/AppLog.h"
#include "platform/Memory.h"

// Data clusters are numbered from 2, so cluster 2 lies at dwFirstDataSector. With first data
// sector 1000 and 8 sectors per cluster, cluster 5 starts at 1000 + 3 * 8 = 1024. The test for
// numbers below 2 must come first, because the unsigned dwCluster - 2 would wrap.
uint32_t CClusterCache::GetFirstSectorOfCluster(const FATVOLUME* pVol, uint32_t dwCluster) {
  if (dwCluster < 2 || dwCluster - 2 >= pVol->dwCountOfClusters) {
    LogWarning("  GetFirstSectorOfCluster() received an invalid cluster number (%d)!", dwCluster);
    return kFATNone;
  }
  return pVol->dwFirstDataSector + (dwCluster - 2) * pVol->dwSecPerClus;
}

// Starts with the configured number of slots and halves it until both blocks can be allocated.
// False means the count fell below the minimum; the volume is then left with zero slots, which the
// other methods treat as no cache.
bool CClusterCache::InitClustCache(FATVOLUME* pVol) {
  LogInfo("CFATHelper::InitClustCache()...");
  const FATSETTINGS& s = s_Settings;
  pVol->pClustCacheBuffer = nullptr;
  pVol->pClustCacheSlots = nullptr;
  pVol->dwClustCacheSlots = pVol->dwClustCacheHits = pVol->dwClustCacheMisses = 0;
  uint32_t m = s.m_dwClusterCacheInitialSize;
  uint8_t* pBuffer = nullptr;
  uint32_t* pSlots = nullptr;
  for (;;) {
    const size_t size = static_cast<size_t>(ClusterBytes(pVol)) * m;
    LogNotice("  Trying with a %d byte buffer...", size);
    pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(size));
    // One block holds two arrays of m values: first the cluster number of each slot, then the
    // reference count of each slot.
    if (pBuffer) pSlots = static_cast<uint32_t*>(platform::Memory::Allocate(2 * sizeof(uint32_t) * m));
    if (pBuffer && pSlots) break;
    FreeBlock(pBuffer, "  Error releasing the memory for the cluster cache buffer...");
    m /= 2;
    if (m < s.m_dwClusterCacheMinSize) {
      LogInfo("CFATHelper::InitClustCache()...");
      return false;
    }
  }
  LogNotice("  Successfuly allocated cluster cache to hold %d clusters", m);
  std::memset(pSlots, 0, 2 * sizeof(uint32_t) * m);
  pVol->pClustCacheBuffer = pBuffer;
  pVol->pClustCacheSlots = pSlots;
  pVol->dwClustCacheSlots = m;
  LogInfo("CFATHelper::InitClustCache()...");
  return true;
}

// Does nothing once the slot count is 0, so a second call is harmless. The hit and miss counters
// keep their values until the next InitClustCache.
bool CClusterCache::ReleaseClustCache(FATVOLUME* pVol) {
  LogInfo("CFATHelper::ReleaseClustCache()...");
  if (pVol->dwClustCacheSlots != 0) {
    LogNotice("  Releasing cluster cache buffers...");
    FreeBlock(pVol->pClustCacheBuffer, "  Error releasing the memory for the cluster cache buffer...");
    FreeBlock(pVol->pClustCacheSlots, "  Error releasing the memory for the cluster cache buffer...");
    pVol->pClustCacheBuffer = nullptr;
    pVol->pClustCacheSlots = nullptr;
    pVol->dwClustCacheSlots = 0;
    // Summed and multiplied in 64 bits, since hits times 100 overflows 32 bits from about 43
    // million hits on.
    const uint64_t total = uint64_t{pVol->dwClustCacheHits} + pVol->dwClustCacheMisses;
    LogNotice("  Cluster cache hits: %d, cluster cache misses: %d, cluster cache ratio: %d%%", pVol->dwClustCacheHits,
              pVol->dwClustCacheMisses,
              total ? static_cast<uint32_t>(pVol->dwClustCacheHits * uint64_t{100} / total) : 0);
  }
  LogInfo("CFATHelper::ReleaseClustCache()");
  return true;
}

// With bUseCache false the lookup is skipped and the data comes from the device, but the cluster
// is still offered to the cache afterwards. Such reads count neither as hit nor as miss.
bool CClusterCache::ReadCluster(FATVOLUME* pVol, uint32_t dwCluster, uint8_t* pBuffer, bool bUseCache) {
  const bool bCache = pVol->dwClustCacheSlots != 0;
  if (bCache && bUseCache && FindClusterInCache(pVol, dwCluster, pBuffer)) return true;
  const uint32_t dwSector = GetFirstSectorOfCluster(pVol, dwCluster);
  if (dwSector == kFATNone) return false;
  if (!pVol->pDevice->ReadSectors(dwSector, pVol->dwSecPerClus, pBuffer)) {
    LogWarning("  ReadCluster failed!");
    return false;
  }
  if (bCache) PlaceClusterInCache(pVol, dwCluster, pBuffer);
  return true;
}

bool CClusterCache::WriteCluster(FATVOLUME* pVol, uint32_t dwCluster, const uint8_t* pBuffer) {
  if (GetFirstSectorOfCluster(pVol, dwCluster) == kFATNone) return false;
  if (WriteClusterRun(pVol, dwCluster, 1, pBuffer)) return true;
  LogWarning("  WriteCluster failed!");
  return false;
}

bool CClusterCache::ReadClusterRun(FATVOLUME* pVol, uint32_t dwFirst, uint32_t dwCount, uint8_t* pBuffer) {
  if (!IsClusterRun(pVol, dwFirst, dwCount)) return false;
  return pVol->pDevice->ReadSectors(GetFirstSectorOfCluster(pVol, dwFirst), dwCount * pVol->dwSecPerClus, pBuffer);
}

// The range is checked as a whole before anything is written, so a run reaching past the last
// cluster is refused rather than cut short.
bool CClusterCache::WriteClusterRun(FATVOLUME* pVol, uint32_t dwFirst, uint32_t dwCount, const uint8_t* pBuffer) {
  pVol->pDevice->KeepAwake();
  if (!IsClusterRun(pVol, dwFirst, dwCount)) return false;
  if (!pVol->pDevice->WriteSectors(GetFirstSectorOfCluster(pVol, dwFirst), dwCount * pVol->dwSecPerClus, pBuffer)) {
    return false;
  }
  // Refreshed only once the card has the data, so a failed write leaves
  // the copies matching what the card still holds.
  RefreshCachedClusters(pVol, dwFirst, dwCount, pBuffer);
  return true;
}

bool CClusterCache::WriteClusterSectors(FATVOLUME* pVol, uint32_t dwCluster, uint32_t dwFirstSector, uint32_t dwCount,
                                        const uint8_t* pCluster) {
  pVol->pDevice->KeepAwake();
  const uint32_t dwSector = GetFirstSectorOfCluster(pVol, dwCluster);
  // The count is compared with the sectors left after dwFirstSector, which cannot wrap as a sum
  // could. With 8 sectors per cluster and a first sector of 6, at most 2 are accepted.
  if (dwSector == kFATNone || dwCount == 0 || dwFirstSector >= pVol->dwSecPerClus ||
      dwCount > pVol->dwSecPerClus - dwFirstSector) {
    return false;
  }
  if (!pVol->pDevice->WriteSectors(dwSector + dwFirstSector, dwCount,
                                   pCluster + size_t{dwFirstSector} * pVol->dwBytsPerSec)) {
    return false;
  }
  // The refresh copies the entire cluster, so pCluster has to hold all of it and not just the
  // sectors written.
  RefreshCachedClusters(pVol, dwCluster, 1, pCluster);
  return true;
}

void CClusterCache::RefreshCachedClusters(FATVOLUME* pVol, uint32_t dwFirst, uint32_t dwCount, const uint8_t* pData) {
  for (uint32_t slot = 0; slot < pVol->dwClustCacheSlots; ++slot) {
    const uint32_t dwTag = pVol->pClustCacheSlots[slot];
    // Free slots carry tag 0 and never match, because a valid run starts at 2 or above. For a run
    // of 3 from cluster 10, tag 12 takes its data from two clusters into pData.
    if (dwTag >= dwFirst && dwTag - dwFirst < dwCount) {
      std::memcpy(SlotData(pVol, slot), pData + static_cast<size_t>(dwTag - dwFirst) * ClusterBytes(pVol),
                  ClusterBytes(pVol));
    }
  }
}

bool CClusterCache::FindClusterInCache(FATVOLUME* pVol, uint32_t dwCluster, uint8_t* pBuffer) {
  const uint32_t m = pVol->dwClustCacheSlots;
  // Tag 0 marks a free slot, never cluster 0.
  for (uint32_t slot = 0; slot < m && dwCluster != 0; ++slot) {
    if (pVol->pClustCacheSlots[slot] == dwCluster) {
      ++pVol->pClustCacheSlots[m + slot];
      std::memcpy(pBuffer, SlotData(pVol, slot), ClusterBytes(pVol));
      ++pVol->dwClustCacheHits;
      return true;
    }
  }
  ++pVol->dwClustCacheMisses;
  return false;
}

// One pass looks for the cluster itself, the first free slot and the slot with the lowest
// reference count; on a tie the lower slot wins. A cluster already present only gains references,
// as writes keep its data current.
void CClusterCache::PlaceClusterInCache(FATVOLUME* pVol, uint32_t dwCluster, const uint8_t* pData) {
  const FATSETTINGS& s = s_Settings;
  const uint32_t m = pVol->dwClustCacheSlots;
  uint32_t* pTags = pVol->pClustCacheSlots;
  uint32_t* pRefs = pTags + m;
  int64_t nFree = -1;
  int64_t nLessUsed = -1;
  for (uint32_t slot = 0; slot < m; ++slot) {
    if (pTags[slot] == dwCluster) {
      pRefs[slot] += s.m_dwClusterCacheHitRefCountIncrease;
      return;
    }
    if (pTags[slot] == 0) {
      if (nFree < 0) nFree = slot;
    } else if (nLessUsed < 0 || pRefs[slot] < pRefs[nLessUsed]) {
      nLessUsed = slot;
    }
  }
  if (nFree < 0 && nLessUsed < 0) {
    LogError("  dwLessUsed and dwFree are both -1 in PlaceClusterInCache()!");
    return;
  }
  // Only a full cache ages its counts, so clusters that were popular long ago can be replaced in
  // time. With a decrease of 2 and a minimum of 1, a count of 5 becomes 3 and a count of 2 becomes
  // 1.
  if (nFree < 0) {
    for (uint32_t age = 0; age < s.m_dwClusterCacheRefAgeDecrease; ++age) {
      for (uint32_t slot = 0; slot < m; ++slot) {
        if (pRefs[slot] > s.m_dwClusterCacherefMinAge) --pRefs[slot];
      }
    }
  }
  const uint32_t dwTarget = static_cast<uint32_t>(nFree >= 0 ? nFree : nLessUsed);
  std::memcpy(SlotData(pVol, dwTarget), pData, ClusterBytes(pVol));
  pTags[dwTarget] = dwCluster;
  pRefs[dwTarget] = s.m_dwClusterCacheRefCountNew;
}
