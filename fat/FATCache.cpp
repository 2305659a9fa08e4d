/*
 * Caches the sectors of one FAT of a volume in memory and writes changed ones back. InitFATCache
 * chooses between a static buffer that holds the whole FAT, filled at once or sector by sector,
 * and a dynamic set of slots that evicts the least used sector. Readers get pointers into that
 * memory, change it in place, and then report the change through MarkFATCacheDirty or
 * CommitFATSectors. Write-through mode writes at that moment, while write-back mode waits for
 * FlushFATCache or an eviction. All state lives in FATVOLUME, so InitFATCache comes first, and a
 * write-back cache is flushed before ReleaseFATCache.
 */
#include "fat/FATCache.h"

#include <algorithm>
#include <cstring>

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "platform/Memory.h"

namespace {

// Sectors read per request when the whole copy is loaded.
constexpr uint32_t kFATReadChunk = 16;

}  // namespace

// Sector numbers here are absolute on the device. With the first FAT at sector 32, 1000 sectors
// per FAT and dwCachedFAT 1, the cached copy starts at 1032.
uint32_t CFATCache::FirstCachedSector(const FATVOLUME* pVol) {
  return pVol->dwFirstFATSector + pVol->dwFATSz * pVol->dwCachedFAT;
}

bool CFATCache::IsCachedSector(const FATVOLUME* pVol, uint32_t dwSector) {
  const uint32_t first = FirstCachedSector(pVol);
  // The lower bound is tested first, so the unsigned subtraction cannot wrap. A FAT of 1000
  // sectors at 1032 accepts 1032 to 2031.
  return dwSector >= first && dwSector - first < pVol->dwFATSz;
}

// In dynamic mode, indexes below dwFATCacheSize are slots, that index itself is the staging
// sector, and the run area begins one after it.
uint8_t* CFATCache::SlotData(const FATVOLUME* pVol, uint32_t dwSlot) {
  return pVol->pFATCacheBuffer + static_cast<size_t>(dwSlot) * pVol->dwBytsPerSec;
}

// Returns true only when a cache is ready for use; a volume that is already cached is left as it
// is and gives false.
bool CFATCache::InitFATCache(FATVOLUME* pVol, uint32_t dwActiveFAT, bool bDynamic, bool bWriteBack,
                             bool bReadOnDemand) {
  LogInfo("CFATHelper::InitFATCache(dwActiveFAT = %d, bDynamic = %s, bWriteBack = %s, bReadOnDemand = %s)...",
          dwActiveFAT, BoolText(bDynamic), BoolText(bWriteBack), BoolText(bReadOnDemand));
  bool bResult = false;
  if (pVol->bFATCached) {
    LogWarning("  Warning, the FAT is already cached!");
  } else {
    pVol->pFATCacheBuffer = nullptr;
    pVol->pFATCacheSlots = nullptr;
    // dwFATCacheSize counts bytes after a full load but slots in dynamic mode, and stays 0 when
    // sectors are read on demand.
    pVol->dwFATCacheSize = pVol->dwFATCacheHits = pVol->dwFATCacheMisses = 0;
    pVol->bFATCacheDynamic = false;
    // Two bitmaps share this block, one for dirty sectors and one for loaded sectors. Both are
    // indexed by the sector's offset from the start of the cached FAT, not by slot.
    const uint32_t dwStatusSize = 2 * StatusMapSize(pVol);
    pVol->pFATStatus = static_cast<uint8_t*>(platform::Memory::Allocate(dwStatusSize));
    if (!pVol->pFATStatus) {
      LogNotice("  Failed to allocate %d bytes to cache the FAT status buffer, aborting...", dwStatusSize);
    } else {
      pVol->bFATCacheWriteBack = bWriteBack;
      bool bTryDynamic = bDynamic;
      if (!bDynamic) {
        const size_t size = static_cast<size_t>(pVol->dwFATSz) * pVol->dwBytsPerSec;
        auto* pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(size));
        if (!pBuffer) {
          LogNotice("  Failed to allocate %d bytes to cache the FAT buffer, will try to allocate a dynamic FAT cache...",
                    size);
          bTryDynamic = true;
        } else {
          LogNotice("  Allocated %d bytes to cache the FAT buffer...", size);
          pVol->bFATCacheReadOnDemand = bReadOnDemand;
          pVol->dwCachedFAT = dwActiveFAT;
          // On demand, the buffer starts without valid contents; GetFATSectorFromCache fills each
          // sector at its final place on first use.
          if (bReadOnDemand) {
            LogNotice("  FAT sectors will be cached on demand");
            pVol->pFATCacheBuffer = pBuffer;
            pVol->bFATCached = true;
            bResult = true;
          } else {
            bResult = ReadFATIntoBuffer(pVol, dwActiveFAT, pBuffer);
          }
        }
      }
      // Reached when the caller asked for slots or the full buffer could not be allocated. A
      // failed read does not lead here, because ReadFATIntoBuffer has then already freed the
      // status maps.
      if (bTryDynamic) bResult = AllocateDynamic(pVol, dwActiveFAT);
    }
  }
  LogNotice(pVol->bFATCached && bWriteBack ? "  FAT write-back cache mode is ON" : "  FAT write-through cache mode is ON");
  LogInfo("CFATHelper::InitFATCache()");
  return bResult;
}

// Takes ownership of pBuffer: it becomes the volume's cache on success and is freed on failure,
// together with the status maps.
bool CFATCache::ReadFATIntoBuffer(FATVOLUME* pVol, uint32_t dwActiveFAT, uint8_t* pBuffer) {
  const uint32_t first = pVol->dwFirstFATSector + pVol->dwFATSz * dwActiveFAT;
  const uint32_t end = first + pVol->dwFATSz;
  NotifyProgress(kEventFATReadStart, first, pVol->dwFATSz, 0);
  LogNotice("  Reading FAT %d (sectors %d to %d) in cache...", dwActiveFAT, first, end);
  bool bRead = true;
  // The last request is cut to what remains: 100 sectors are read as six requests of 16 and one of
  // 4. A failed request does not stop the loop, but one failure is enough to reject the whole
  // copy.
  for (uint32_t cur = first; cur < end; cur += kFATReadChunk) {
    NotifyProgress(kEventFATReadStep, cur, pVol->dwFATSz, kFATReadChunk);
    const uint32_t count = std::min(kFATReadChunk, end - cur);
    uint8_t* pDest = pBuffer + static_cast<size_t>(cur - first) * pVol->dwBytsPerSec;
    if (!pVol->pDevice->ReadSectors(cur, count, pDest)) bRead = false;
  }
  NotifyProgress(kEventFATReadEnd, pVol->dwFATSz, pVol->dwFATSz, kFATReadChunk);
  if (bRead) {
    LogNotice("  FAT cached successfully");
    pVol->bFATCached = true;
    pVol->pFATCacheBuffer = pBuffer;
    pVol->dwFATCacheSize = pVol->dwFATSz * pVol->dwBytsPerSec;
    return true;
  }
  LogNotice("  Failed to cache the FAT");
  FreeBlock(pBuffer, "  Error releasing the memory for the FAT cache buffer...");
  FreeBlock(pVol->pFATStatus, "  Error releasing the memory for the FAT status buffer...");
  pVol->pFATStatus = nullptr;
  pVol->bFATCached = false;
  return false;
}

// Halves the number of slots until both allocations succeed or the count falls below the minimum.
// Starting at 64 with a minimum of 16, it tries 64, 32 and 16, then gives up and frees the status
// maps.
bool CFATCache::AllocateDynamic(FATVOLUME* pVol, uint32_t dwActiveFAT) {
  LogNotice("  Will attempt to allocate a dynamic FAT cache buffer...");
  const FATSETTINGS& s = s_Settings;
  uint32_t n = std::min(s.m_dwFATCacheInitialSize, pVol->dwFATSz);
  uint8_t* pBuffer = nullptr;
  uint32_t* pSlots = nullptr;
  for (;;) {
    // Beyond the n slots there is one staging sector for device reads and room for the longest run
    // that can be handed out as contiguous memory.
    const size_t size = static_cast<size_t>(s.m_dwMaxSeqSectorsInCache + n + 1) * pVol->dwBytsPerSec;
    LogNotice("  Trying with a %d byte buffer...", size);
    pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(size));
    // The first n values are the sector tags, the next n the reference counts of the same slots.
    if (pBuffer) pSlots = static_cast<uint32_t*>(platform::Memory::Allocate(2 * sizeof(uint32_t) * n));
    if (pBuffer && pSlots) break;
    FreeBlock(pBuffer, "  Error releasing the memory for the FAT cache buffer...");
    pBuffer = nullptr;
    n /= 2;
    if (n < s.m_dwFATCacheMinSize) {
      LogWarning("  Unable to allocate dynamic FAT cache, slowdown expected...");
      FreeBlock(pVol->pFATStatus, "  Error releasing the memory for the FAT status buffer...");
      pVol->pFATStatus = nullptr;
      return false;
    }
  }
  pVol->dwCachedFAT = dwActiveFAT;
  LogNotice("  Successfuly allocated dynamic FAT cache to hold %d sectors", n);
  std::memset(pSlots, 0, 2 * sizeof(uint32_t) * n);
  pVol->pFATCacheBuffer = pBuffer;
  pVol->pFATCacheSlots = pSlots;
  pVol->dwFATCacheSize = n;
  pVol->bFATCached = pVol->bFATCacheDynamic = true;
  return true;
}

// Writes nothing to the device, so in write-back mode changes not yet flushed are lost here.
// Pointers handed out earlier become invalid.
bool CFATCache::ReleaseFATCache(FATVOLUME* pVol) {
  LogInfo("CFATHelper::ReleaseFATCache()");
  if (!pVol->bFATCached) {
    LogWarning("  Warning, the FAT is not cached!");
    return false;
  }
  LogNotice("  Releasing FAT cache buffers...");
  bool bFreed = FreeBlock(pVol->pFATCacheBuffer, "  Error releasing the memory for the FAT cache buffer...");
  bFreed = FreeBlock(pVol->pFATStatus, "  Error releasing the memory for the FAT dirty buffer...") && bFreed;
  bFreed = FreeBlock(pVol->pFATCacheSlots, "  Error releasing the memory for the FAT cache buffer...") && bFreed;
  if (bFreed) LogNotice("  Buffers released successfully");
  // The sum and the product are 64-bit: 50 million hits times 100 would already overflow 32 bits.
  // With no lookups the ratio is reported as 0.
  const uint64_t total = uint64_t{pVol->dwFATCacheHits} + pVol->dwFATCacheMisses;
  LogNotice("  FAT cache hits: %d, FAT cache misses: %d, FAT cache ratio: %d%%", pVol->dwFATCacheHits,
            pVol->dwFATCacheMisses, total ? static_cast<uint32_t>(pVol->dwFATCacheHits * uint64_t{100} / total) : 0);
  pVol->bFATWasCached = pVol->bFATCached;
  pVol->bFATCached = false;
  pVol->pFATCacheBuffer = nullptr;
  pVol->pFATStatus = nullptr;
  pVol->pFATCacheSlots = nullptr;
  return bFreed;
}

// Returns dwCount sectors as contiguous memory, or null. In static mode, and for a single sector,
// the pointer leads into the cache itself. A longer run in dynamic mode is a copy, so changes to
// it take effect only through CommitFATSectors.
uint8_t* CFATCache::GetFATSectorsFromCache(FATVOLUME* pVol, uint32_t dwSector, uint32_t dwCount) {
  if (!pVol->bFATCached) {
    LogWarning("  Warning, attempted to GetFATSectorFromCache but FAT is not cached!");
    return nullptr;
  }
  const uint32_t first = FirstCachedSector(pVol);
  if (!IsCachedSector(pVol, dwSector)) {
    ++pVol->dwFATCacheMisses;
    LogWarning("  Warning, attempted to GetFATSectorFromCache using an out-of-range FAT sector number (%d, FAT is %d to %d)!",
               dwSector, first, first + pVol->dwFATSz);
    return nullptr;
  }
  // Meaningful for the static buffer only, where sectors lie in FAT order; the dynamic paths below
  // do not use it.
  uint8_t* pInBuffer = pVol->pFATCacheBuffer + static_cast<size_t>(dwSector - first) * pVol->dwBytsPerSec;
  if (!pVol->bFATCacheDynamic) {
    if (!pVol->bFATCacheReadOnDemand) {
      ++pVol->dwFATCacheHits;
      return pInBuffer;
    }
    // Each call loads its sector at its own place in the buffer, so the run is contiguous once the
    // loop ends.
    for (uint32_t i = 0; i < dwCount; ++i) {
      if (!GetFATSectorFromCache(pVol, dwSector + i)) return nullptr;
    }
    return pInBuffer;
  }
  if (dwCount == 1) return GetFATSectorFromCache(pVol, dwSector);
  if (dwCount > s_Settings.m_dwMaxSeqSectorsInCache) {
    LogError("  Error, cannot get a pointer to a buffer with more than %d sequential sectors in dynamic FAT cache mode!",
             s_Settings.m_dwMaxSeqSectorsInCache);
    return nullptr;
  }
  // With 32 slots, index 32 is the staging sector and the run starts at index 33. There is one run
  // area, so the next run overwrites this one.
  uint8_t* pRun = SlotData(pVol, pVol->dwFATCacheSize + 1);
  for (uint32_t i = 0; i < dwCount; ++i) {
    const uint8_t* pSector = GetFATSectorFromCache(pVol, dwSector + i);
    if (!pSector) return nullptr;
    // Copied at once because loading a later sector of the run may evict this one from its slot.
    std::memcpy(pRun + static_cast<size_t>(i) * pVol->dwBytsPerSec, pSector, pVol->dwBytsPerSec);
  }
  return pRun;
}

// A pointer into a dynamic slot holds its sector only until a later load reuses that slot.
uint8_t* CFATCache::GetFATSectorFromCache(FATVOLUME* pVol, uint32_t dwSector) {
  const uint32_t first = FirstCachedSector(pVol);
  if (!IsCachedSector(pVol, dwSector)) {
    ++pVol->dwFATCacheMisses;
    LogWarning("  Warning, out of range sector number (%d) to GetFATSectorFromCache (FAT is %d to %d)!!", dwSector,
               first, first + pVol->dwFATSz);
    return nullptr;
  }
  if (!pVol->bFATCacheDynamic) {
    const uint32_t k = dwSector - first;
    uint8_t* p = pVol->pFATCacheBuffer + static_cast<size_t>(k) * pVol->dwBytsPerSec;
    if (pVol->bFATCacheReadOnDemand && !TestBit(LoadedMap(pVol), k)) {
      ++pVol->dwFATCacheMisses;
      if (!pVol->pDevice->ReadSectors(dwSector, 1, p)) return nullptr;
      // Set only after a successful read, so a sector that failed is read again on the next
      // request.
      SetBit(LoadedMap(pVol), k);
      return p;
    }
    ++pVol->dwFATCacheHits;
    return p;
  }
  if (uint8_t* p = FindSectorInCache(pVol, dwSector)) return p;
  // Reading into the staging sector first means that a failed read neither evicts a sector nor
  // damages a slot.
  uint8_t* pStaging = SlotData(pVol, pVol->dwFATCacheSize);
  if (!pVol->pDevice->ReadSectors(dwSector, 1, pStaging)) {
    LogError("  Failed to read FAT sector %d, aborting...", dwSector);
    return nullptr;
  }
  return PlaceSectorInCache(pVol, dwSector, pStaging);
}

// A lookup that counts: a hit raises the slot's reference count, which protects it from eviction,
// and both outcomes feed the statistics.
uint8_t* CFATCache::FindSectorInCache(FATVOLUME* pVol, uint32_t dwSector) {
  const uint32_t n = pVol->dwFATCacheSize;
  // Tag 0 marks a free slot, never sector 0.
  for (uint32_t slot = 0; slot < n && dwSector != 0; ++slot) {
    if (pVol->pFATCacheSlots[slot] == dwSector) {
      ++pVol->pFATCacheSlots[n + slot];
      ++pVol->dwFATCacheHits;
      return SlotData(pVol, slot);
    }
  }
  ++pVol->dwFATCacheMisses;
  return nullptr;
}

// Same search as FindSectorInCache, but it leaves the reference counts and statistics untouched.
uint8_t* CFATCache::PeekSlot(const FATVOLUME* pVol, uint32_t dwSector) {
  for (uint32_t slot = 0; slot < pVol->dwFATCacheSize && dwSector != 0; ++slot) {
    if (pVol->pFATCacheSlots[slot] == dwSector) return SlotData(pVol, slot);
  }
  return nullptr;
}

// Copies pData into a slot: a free one if there is one, otherwise that of the least used sector.
// Returns null if the sector to be replaced is dirty and cannot be written.
uint8_t* CFATCache::PlaceSectorInCache(FATVOLUME* pVol, uint32_t dwSector, const uint8_t* pData) {
  const FATSETTINGS& s = s_Settings;
  const uint32_t n = pVol->dwFATCacheSize;
  uint32_t* pTags = pVol->pFATCacheSlots;
  uint32_t* pRefs = pTags + n;
  int64_t nFree = -1;
  int64_t nLessUsed = -1;
  for (uint32_t slot = 0; slot < n; ++slot) {
    if (pTags[slot] == dwSector) {
      pRefs[slot] += s.m_dwFATCacheHitRefCountIncrease;
      // A sector already present keeps its slot's contents and pData is ignored, since the slot
      // may hold changes the device does not have yet.
      return SlotData(pVol, slot);
    }
    if (pTags[slot] == 0) {
      // The strict comparison below lets the lowest slot win when reference counts are equal.
      if (nFree < 0) nFree = slot;
    } else if (nLessUsed < 0 || pRefs[slot] < pRefs[nLessUsed]) {
      nLessUsed = slot;
    }
  }
  uint32_t dwTarget;
  if (nFree >= 0) {
    dwTarget = static_cast<uint32_t>(nFree);
  } else if (nLessUsed >= 0) {
    dwTarget = static_cast<uint32_t>(nLessUsed);
    // Ageing lets sectors that were popular long ago become replaceable. With a decrease of 3 and
    // a minimum age of 1, counts of 5, 2 and 1 become 2, 1 and 1. The victim was chosen before
    // this step.
    for (uint32_t age = 0; age < s.m_dwFATCacheRefAgeDecrease; ++age) {
      for (uint32_t slot = 0; slot < n; ++slot) {
        if (pRefs[slot] > s.m_dwFATCacheRefMinAge) --pRefs[slot];
      }
    }
    // A dirty sector that cannot be written keeps its slot, or its change would be lost.
    if (!EvictSlot(pVol, dwTarget)) return nullptr;
  } else {
    LogError("  dwLessUsed and dwFree are both -1 in PlaceSectorInCache()!");
    return nullptr;
  }
  uint8_t* pSlot = SlotData(pVol, dwTarget);
  std::memcpy(pSlot, pData, pVol->dwBytsPerSec);
  pTags[dwTarget] = dwSector;
  pRefs[dwTarget] = s.m_dwFATCacheRefCountNew;
  return pSlot;
}

// Makes a slot reusable by writing its sector if dirty. It does not clear the tag;
// PlaceSectorInCache overwrites it afterwards. False means the slot must be kept.
bool CFATCache::EvictSlot(FATVOLUME* pVol, uint32_t dwSlot) {
  const uint32_t dwVictim = pVol->pFATCacheSlots[dwSlot];
  const uint32_t k = dwVictim - FirstCachedSector(pVol);
  if (!TestBit(DirtyMap(pVol), k)) return true;
  const uint8_t* pData = FindSectorInCache(pVol, dwVictim);
  if (!pData) {
    LogWarning("  Warning, sector %d was marked as dirty but was not found in the dynamic cache!", dwVictim);
  } else if (WriteFATSector(pVol, dwVictim, pData)) {
    ClearBit(DirtyMap(pVol), k);
  } else {
    LogWarning("  Warning, sector %d was not flushed!", dwVictim);
    return false;
  }
  return true;
}

// Finds the cached bytes of a sector that the caller has already checked to be in range. In
// dynamic mode the result is null if no slot holds it, and the lookup counts as a hit or miss.
uint8_t* CFATCache::CachedCopy(FATVOLUME* pVol, uint32_t dwSector) {
  if (pVol->bFATCacheDynamic) return FindSectorInCache(pVol, dwSector);
  return pVol->pFATCacheBuffer + static_cast<size_t>(dwSector - FirstCachedSector(pVol)) * pVol->dwBytsPerSec;
}

// Call this after changing the cached bytes, since write-through mode sends them to the device
// before returning.
bool CFATCache::MarkFATCacheDirty(FATVOLUME* pVol, uint32_t dwSector) {
  const uint32_t first = FirstCachedSector(pVol);
  if (!IsCachedSector(pVol, dwSector)) {
    LogWarning("  Warning, out of range sector number (%d) to MarkFATCacheDirty (FAT is %d to %d)!!", dwSector, first,
               first + pVol->dwFATSz);
    return false;
  }
  const uint32_t k = dwSector - first;
  // Set before the write and cleared only after it succeeds. If a write-through write fails in
  // dynamic mode, the bit makes EvictSlot try again before the slot is reused.
  SetBit(DirtyMap(pVol), k);
  if (pVol->bFATCacheWriteBack) return true;
  const uint8_t* pData = CachedCopy(pVol, dwSector);
  if (!pData) {
    LogWarning("  Warning, tried to flush a sector (%d) that was not found in the dynamic cache buffer!", dwSector);
    return true;
  }
  if (!WriteFATSector(pVol, dwSector, pData)) {
    LogWarning("  Warning, could not flush sector %d, write-through mode!", dwSector);
    return false;
  }
  ClearBit(DirtyMap(pVol), k);
  return true;
}

// Completes a change to sectors obtained from GetFATSectorsFromCache. Except for runs in dynamic
// mode, pData must be the cached memory itself, because nothing is copied. A failure does not stop
// the remaining sectors.
bool CFATCache::CommitFATSectors(FATVOLUME* pVol, uint32_t dwSector, uint32_t dwCount, const uint8_t* pData) {
  bool bResult = true;
  for (uint32_t i = 0; i < dwCount; ++i) {
    const uint32_t dwCur = dwSector + i;
    const uint8_t* pSource = pData + static_cast<size_t>(i) * pVol->dwBytsPerSec;
    if (pVol->bFATCacheDynamic && dwCount > 1) {
      // The caller changed a copy in the run area; the slots must get it.
      // A slot reused while the run was gathered no longer holds the
      // sector, so the change goes straight to the device.
      uint8_t* pSlot = PeekSlot(pVol, dwCur);
      if (!pSlot) {
        // For example, with two empty slots and a run of 100 to 102, loading 102 evicts 100.
        // Sector 100 is then written here, even in write-back mode, while 101 and 102 are updated
        // in their slots.
        bResult = WriteFATSector(pVol, dwCur, pSource) && bResult;
        continue;
      }
      std::memcpy(pSlot, pSource, pVol->dwBytsPerSec);
    }
    bResult = MarkFATCacheDirty(pVol, dwCur) && bResult;
  }
  return bResult;
}

// Writes the dirty sectors in ascending order. Those that fail stay dirty for the next flush, and
// the result is then false.
bool CFATCache::FlushFATCache(FATVOLUME* pVol) {
  LogInfo("CFATHelper::FlushFATCache()...");
  if (!pVol->bFATCacheWriteBack) {
    LogNotice("  Not in write-back mode...");
    return true;
  }
  bool bResult = true;
  uint32_t dwFlushed = 0;
  NotifyProgress(kEventFATFlushStart, 0, 0, 0);
  const uint32_t first = FirstCachedSector(pVol);
  // bFATCached is part of the condition because the status maps do not exist after the cache is
  // released.
  for (uint32_t k = 0; pVol->bFATCached && k < pVol->dwFATSz; ++k) {
    // Eight clean sectors at a time are passed over.
    if (k % 8 == 0 && DirtyMap(pVol)[k / 8] == 0) {
      // The loop's own increment adds the eighth: from k = 16 with an empty byte, k becomes 23 and
      // then 24.
      k += 7;
      continue;
    }
    if (!TestBit(DirtyMap(pVol), k)) continue;
    pVol->pDevice->KeepAwake();
    // In dynamic mode neighbouring sectors may sit in unrelated slots, so there each write covers
    // a single sector.
    const uint8_t* pData = CachedCopy(pVol, first + k);
    if (!pData) {
      LogWarning("  Warning, tried to flush a sector (%d) that was not found in the dynamic cache buffer!", first + k);
      continue;
    }
    // The dirty sectors that follow lie behind it in the static buffer: one write.
    uint32_t dwRun = 1;
    while (!pVol->bFATCacheDynamic && k + dwRun < pVol->dwFATSz && TestBit(DirtyMap(pVol), k + dwRun)) ++dwRun;
    if (WriteFATSectors(pVol, first + k, dwRun, pData)) {
      for (uint32_t i = 0; i < dwRun; ++i) ClearBit(DirtyMap(pVol), k + i);
      dwFlushed += dwRun;
    } else {
      for (uint32_t i = 0; i < dwRun; ++i) LogWarning("  Warning, sector %d was not flushed!", first + k + i);
      bResult = false;
    }
    // Skips the rest of the run whether or not it was written: a run of 3 at k = 5 moves k to 7,
    // and the loop goes on at 8.
    k += dwRun - 1;
  }
  LogNotice("  %d %s flushed", dwFlushed, dwFlushed == 1 ? "sector" : "sectors");
  LogInfo("CFATHelper::FlushFATCache()");
  return bResult;
}

bool CFATCache::WriteFATSector(FATVOLUME* pVol, uint32_t dwSector, const uint8_t* pData) {
  return WriteFATSectors(pVol, dwSector, 1, pData);
}

// Writes exactly the sectors given, at their absolute numbers; other copies of the FAT on the
// volume are not updated here. Dirty bits are left to the caller.
bool CFATCache::WriteFATSectors(FATVOLUME* pVol, uint32_t dwSector, uint32_t dwCount, const uint8_t* pData) {
  if (pVol->pDevice->WriteSectors(dwSector, dwCount, pData)) return true;
  LogError("  Failed writting sector FAT sector %d, aborting...", dwSector);
  return false;
}
