#pragma once

#include <cstdint>

#include "fat/FATEngine.h"
#include "fat/FATVolume.h"

// The cache of the active FAT copy. Static: the whole copy in memory, read
// at once or sector by sector on first use. Dynamic: a few sector slots
// replaced by reference count. Either form writes changes back on flush
// (write-back) or at once (write-through). Sector numbers are absolute.
class CFATCache : public CFATEngine {
 public:
  [[nodiscard]] static bool InitFATCache(FATVOLUME* pVol, uint32_t dwActiveFAT, bool bDynamic, bool bWriteBack,
                                         bool bReadOnDemand);
  // false when there was no cache or a buffer could not be freed, which it
  // logs; nothing is left for its caller to mend.
  static bool ReleaseFATCache(FATVOLUME* pVol);
  // count consecutive sectors of the cached copy, or nullptr.
  static uint8_t* GetFATSectorsFromCache(FATVOLUME* pVol, uint32_t dwSector, uint32_t dwCount);
  static uint8_t* GetFATSectorFromCache(FATVOLUME* pVol, uint32_t dwSector);
  static uint8_t* FindSectorInCache(FATVOLUME* pVol, uint32_t dwSector);
  // Returns the slot that holds the sector afterwards (nullptr without
  // slots, or when the slot to reuse holds a change it cannot write back).
  static uint8_t* PlaceSectorInCache(FATVOLUME* pVol, uint32_t dwSector, const uint8_t* pData);
  [[nodiscard]] static bool MarkFATCacheDirty(FATVOLUME* pVol, uint32_t dwSector);
  // After a change made in the sectors GetFATSectorsFromCache returned:
  // brings it into the cached sectors and marks them dirty.
  [[nodiscard]] static bool CommitFATSectors(FATVOLUME* pVol, uint32_t dwSector, uint32_t dwCount,
                                             const uint8_t* pData);
  [[nodiscard]] static bool FlushFATCache(FATVOLUME* pVol);
  [[nodiscard]] static bool WriteFATSector(FATVOLUME* pVol, uint32_t dwSector, const uint8_t* pData);
  // dwCount sectors in one transfer.
  [[nodiscard]] static bool WriteFATSectors(FATVOLUME* pVol, uint32_t dwSector, uint32_t dwCount, const uint8_t* pData);

 private:
  static uint32_t FirstCachedSector(const FATVOLUME* pVol);
  static bool IsCachedSector(const FATVOLUME* pVol, uint32_t dwSector);
  [[nodiscard]] static bool ReadFATIntoBuffer(FATVOLUME* pVol, uint32_t dwActiveFAT, uint8_t* pBuffer);
  [[nodiscard]] static bool AllocateDynamic(FATVOLUME* pVol, uint32_t dwActiveFAT);
  static uint8_t* SlotData(const FATVOLUME* pVol, uint32_t dwSlot);
  // The slot holding the sector without counting a hit, or nullptr.
  static uint8_t* PeekSlot(const FATVOLUME* pVol, uint32_t dwSector);
  // Static: the sector's place in the buffer; dynamic: its slot (a hit or miss).
  static uint8_t* CachedCopy(FATVOLUME* pVol, uint32_t dwSector);
  // Writes the slot's sector back when it is dirty; false when that failed.
  [[nodiscard]] static bool EvictSlot(FATVOLUME* pVol, uint32_t dwSlot);

  static bool TestBit(const uint8_t* pMap, uint32_t k) { return (pMap[k / 8] >> (k % 8)) & 1; }
  static void SetBit(uint8_t* pMap, uint32_t k) { pMap[k / 8] |= static_cast<uint8_t>(1u << (k % 8)); }
  static void ClearBit(uint8_t* pMap, uint32_t k) { pMap[k / 8] &= static_cast<uint8_t>(~(1u << (k % 8))); }
  static uint32_t StatusMapSize(const FATVOLUME* pVol) { return pVol->dwFATSz / 8 + 1; }
  static uint8_t* DirtyMap(const FATVOLUME* pVol) { return pVol->pFATStatus; }
  static uint8_t* LoadedMap(const FATVOLUME* pVol) { return pVol->pFATStatus + StatusMapSize(pVol); }
};
