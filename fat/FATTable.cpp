/*
 * Turns a cluster number into a sector and byte offset within one FAT copy, then reads or changes
 * the entry there. GetFATEntry comes first on each path and refuses bad types and clusters, so
 * decoding and encoding need no checks of their own. The copy held by the cache goes through
 * CFATCache, any other straight to the device, where UpdateCopyDirect gathers many entries into
 * few transfers. The tests at the end expect values as DecodeEntry returns them.
 */
#include "fat/FATTable.h"

#include <algorithm>

#include "app/AppLog.h"
#include "platform/FatLayout.h"
#include "platform/Memory.h"

using namespace platform::fatlayout;

namespace {

// Unknown types also give 32, so callers test IsKnownType first.
int FatBits(uint8_t type) { return type == kFAT12 ? 12 : type == kFAT16 ? 16 : 32; }
bool IsKnownType(uint8_t type) { return type == kFAT12 || type == kFAT16 || type == kFAT32; }

}  // namespace

uint32_t CFATTable::GetActiveFAT(const FATVOLUME* pVol) {
  return pVol->nActiveFAT < 0 ? 0 : static_cast<uint32_t>(pVol->nActiveFAT);
}

// Clusters 0 and 1 pass, because their reserved entries can be read too; ReadHealthBits depends on
// this. On failure the two outputs are not written.
bool CFATTable::GetFATEntry(const FATVOLUME* pVol, uint32_t dwCluster, uint32_t dwFAT, uint32_t* pSector,
                            uint32_t* pOffset) {
  uint64_t offset;
  uint32_t width;
  // A FAT12 entry takes one and a half bytes and is reached through the 16-bit word containing it:
  // cluster 5 gives offset 5 + 2 = 7, so bytes 7 and 8. The products are 64-bit so that a huge
  // cluster number cannot wrap round to a small offset.
  switch (pVol->btFATType) {
    case kFAT12: offset = dwCluster + dwCluster / 2, width = 2; break;
    case kFAT16: offset = uint64_t{dwCluster} * 2, width = 2; break;
    case kFAT32: offset = uint64_t{dwCluster} * 4, width = 4; break;
    default:
      LogWarning("  Warning, cannot GetFATEntry, unsupported FAT type (0x%x)!", pVol->btFATType);
      return false;
  }
  // A link read from a damaged FAT may point anywhere; its entry must still
  // lie inside the copy, or the access would reach other sectors.
  if (dwCluster > pVol->dwCountOfClusters + 1 || offset + width > uint64_t{pVol->dwFATSz} * pVol->dwBytsPerSec) {
    LogError("  Cluster %d is outside the volume (clusters 2 to %d)", dwCluster, pVol->dwCountOfClusters + 1);
    return false;
  }
  *pSector = pVol->dwBootSector + pVol->dwRsvdSecCnt + pVol->dwFATSz * dwFAT +
             static_cast<uint32_t>(offset / pVol->dwBytsPerSec);
  *pOffset = static_cast<uint32_t>(offset % pVol->dwBytsPerSec);
  return true;
}

// With 512-byte sectors, FAT12 cluster 341 has offset 341 + 170 = 511, so its word ends in the
// next sector. Any FAT12 sector but a copy's last is therefore taken with its successor, even when
// the entry at hand does not straddle.
uint32_t CFATTable::SectorsForEntry(const FATVOLUME* pVol, uint32_t dwSector, uint32_t dwFAT) {
  if (pVol->btFATType != kFAT12) return 1;
  // The last sector of a copy has no successor to take along; an entry
  // there never straddles (GetFATEntry refused those that would).
  const uint32_t last = pVol->dwFirstFATSector + pVol->dwFATSz * (dwFAT + 1) - 1;
  return dwSector == last ? 1 : 2;
}

uint32_t CFATTable::DecodeEntry(const FATVOLUME* pVol, uint32_t dwCluster, const uint8_t* p) {
  switch (pVol->btFATType) {
    // Two FAT12 entries share three bytes, the odd cluster using the upper 12 bits of its word.
    // Word 0xABCD decodes to 0xABC for an odd cluster and 0xBCD for an even one.
    case kFAT12: return (dwCluster & 1) ? Get16(p) >> 4 : Get16(p) & kFat12EntryMask;
    case kFAT16: return Get16(p);
    // A FAT32 entry has 28 significant bits; the upper four are reserved and must not reach the
    // comparisons below.
    default: return Get32(p) & kFat32EntryMask;
  }
}

void CFATTable::EncodeEntry(const FATVOLUME* pVol, uint32_t dwCluster, uint32_t dwValue, uint8_t* p) {
  switch (pVol->btFATType) {
    case kFAT12: {
      const uint32_t word = Get16(p);
      // The four bits kept belong to the neighbouring entry. Writing 0x123 into word 0xABCD gives
      // 0x123D for an odd cluster and 0xA123 for an even one.
      Put16(p, (dwCluster & 1) ? (word & 0x000F) | ((dwValue & kFat12EntryMask) << 4)
                               : (word & 0xF000) | (dwValue & kFat12EntryMask));
      break;
    }
    case kFAT16: Put16(p, dwValue & kFat16EntryMask); break;
    // The reserved upper four bits are kept as found on the volume.
    default: Put32(p, (Get32(p) & ~kFat32EntryMask) | (dwValue & kFat32EntryMask)); break;
  }
}

bool CFATTable::GetFATClusterValue(FATVOLUME* pVol, uint32_t dwCluster, uint32_t* pValue, uint32_t dwFAT) {
  // Resolved before IsCachedCopy, which compares real copy numbers.
  if (dwFAT == kFATNone) dwFAT = GetActiveFAT(pVol);
  uint32_t dwSector = 0;
  uint32_t dwOffset = 0;
  if (!GetFATEntry(pVol, dwCluster, dwFAT, &dwSector, &dwOffset)) {
    LogError("  Failed to GetFATEntry, aborting GetFATClusterValue...");
    return false;
  }
  const uint32_t dwCount = SectorsForEntry(pVol, dwSector, dwFAT);
  if (!IsCachedCopy(pVol, dwFAT)) return AccessEntryDirect(pVol, dwCluster, dwSector, dwOffset, dwCount, pValue, nullptr);
  const uint8_t* p = GetFATSectorsFromCache(pVol, dwSector, dwCount);
  if (!p) {
    ++pVol->dwFATCacheMisses;
    LogError("  GetFATClusterValue failed, because GetFATSectorsFromCache returned a NULL pointer");
    return false;
  }
  *pValue = DecodeEntry(pVol, dwCluster, p + dwOffset);
  return true;
}

bool CFATTable::SetFATClusterValue(FATVOLUME* pVol, uint32_t dwCluster, uint32_t dwValue, uint32_t dwFAT) {
  if (dwFAT == kFATNone) dwFAT = GetActiveFAT(pVol);
  uint32_t dwSector = 0;
  uint32_t dwOffset = 0;
  if (!GetFATEntry(pVol, dwCluster, dwFAT, &dwSector, &dwOffset)) {
    LogError("  Failed to GetFATEntry, aborting GetFATClusterValue...");
    return false;
  }
  const uint32_t dwCount = SectorsForEntry(pVol, dwSector, dwFAT);
  if (!IsCachedCopy(pVol, dwFAT)) {
    // AccessEntryDirect stores the old value in any case, so it needs a place even though nobody
    // reads it here.
    uint32_t dwOld = 0;
    return AccessEntryDirect(pVol, dwCluster, dwSector, dwOffset, dwCount, &dwOld, &dwValue);
  }
  uint8_t* p = GetFATSectorsFromCache(pVol, dwSector, dwCount);
  if (!p) {
    LogError("  SetFATClusterValue failed, because GetFATSectorsFromCache returned a NULL pointer");
    return false;
  }
  EncodeEntry(pVol, dwCluster, dwValue, p + dwOffset);
  return CommitFATSectors(pVol, dwSector, dwCount, p);
}

bool CFATTable::AccessEntryDirect(FATVOLUME* pVol, uint32_t dwCluster, uint32_t dwSector, uint32_t dwOffset,
                                  uint32_t dwCount, uint32_t* pValue, const uint32_t* pNewValue) {
  // Counts as a miss because the device is read, even when no FAT cache exists.
  ++pVol->dwFATCacheMisses;
  const uint32_t dwSize = dwCount * pVol->dwBytsPerSec;
  auto* pBuffer = static_cast<uint8_t*>(platform::Memory::Allocate(dwSize));
  if (!pBuffer) {
    LogError("  Failed to allocate %d bytes to hold a single sector, aborting...", dwSize);
    return false;
  }
  if (!pVol->pDevice->ReadSectors(dwSector, dwCount, pBuffer)) {
    LogError("  Failed reading sector FAT sector %d (sector %d), aborting...", dwSector - pVol->dwFirstFATSector,
             dwSector);
    FreeBlock(pBuffer, "  Error releasing the memory for the read buffer...");
    return false;
  }
  bool bResult = true;
  *pValue = DecodeEntry(pVol, dwCluster, pBuffer + dwOffset);
  if (pNewValue) {
    EncodeEntry(pVol, dwCluster, *pNewValue, pBuffer + dwOffset);
    // Stops at the first sector that cannot be written.
    for (uint32_t i = 0; i < dwCount && bResult; ++i) {
      bResult = WriteFATSector(pVol, dwSector + i, pBuffer + static_cast<size_t>(i) * pVol->dwBytsPerSec);
    }
  }
  FreeBlock(pBuffer, "  Error releasing the memory for the read buffer...");
  return bResult;
}

bool CFATTable::SetFATClusterValueInAllFATs(FATVOLUME* pVol, uint32_t dwCluster, uint32_t dwValue) {
  bool bResult = true;
  for (uint32_t fat = 0; fat < pVol->dwNumFATs; ++fat) {
    // The call stands before bResult so that a failure in one copy does not keep the others from
    // being updated.
    bResult = SetFATClusterValue(pVol, dwCluster, dwValue, fat) && bResult;
  }
  return bResult;
}

bool CFATTable::SetFATClusterValuesInAllFATs(FATVOLUME* pVol, const std::vector<EntryUpdate>& updates) {
  bool bResult = true;
  for (uint32_t fat = 0; fat < pVol->dwNumFATs; ++fat) {
    // The cached copy must be changed through the cache, or its sectors there would go stale. When
    // a batch is declined, the entries are set one by one, so valid ones are still written and a
    // bad one makes the result false.
    const Batch batch = IsCachedCopy(pVol, fat) ? Batch::kNotBatched : UpdateCopyDirect(pVol, fat, updates);
    if (batch == Batch::kFailed) bResult = false;
    if (batch != Batch::kNotBatched) continue;
    for (const EntryUpdate& u : updates) bResult = SetFATClusterValue(pVol, u.dwCluster, u.dwValue, fat) && bResult;
  }
  return bResult;
}

// The sectors that hold the entries are read and written once per run of
// sectors that follow one another, however many entries a run holds.
CFATTable::Batch CFATTable::UpdateCopyDirect(FATVOLUME* pVol, uint32_t dwFAT, const std::vector<EntryUpdate>& updates) {
  // A run ends at this length where no entry straddles the cut.
  constexpr uint32_t kMaxRunSectors = 2048;
  struct Place {
    uint32_t dwSector;
    uint32_t dwOffset;
    size_t nUpdate;
  };
  std::vector<Place> places;
  places.reserve(updates.size());
  for (size_t i = 0; i < updates.size(); ++i) {
    Place place{0, 0, i};
    // Nothing has been written at this point, so the caller can start over entry by entry.
    if (!GetFATEntry(pVol, updates[i].dwCluster, dwFAT, &place.dwSector, &place.dwOffset)) return Batch::kNotBatched;
    places.push_back(place);
  }
  if (places.empty()) return Batch::kNotBatched;
  // Stable, so that of two updates to the same cluster the later one still wins.
  std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.dwSector < b.dwSector; });
  Batch result = Batch::kWritten;
  std::vector<uint8_t> sectors;
  for (size_t i = 0; i < places.size();) {
    const uint32_t dwFirst = places[i].dwSector;
    uint32_t dwEnd = dwFirst + SectorsForEntry(pVol, dwFirst, dwFAT);
    size_t j = i + 1;
    // A sector equal to dwEnd directly follows the run and joins it. FAT16 entries in sectors 100,
    // 101 and 105 give a run of 100 to 101, then one of 105 alone.
    for (; j < places.size() && places[j].dwSector <= dwEnd; ++j) {
      // Only a sector at dwEnd may start a new run; a lower one is already part of this run as the
      // second sector of a FAT12 pair.
      if (places[j].dwSector == dwEnd && dwEnd - dwFirst >= kMaxRunSectors) break;
      dwEnd = std::max(dwEnd, places[j].dwSector + SectorsForEntry(pVol, places[j].dwSector, dwFAT));
    }
    sectors.resize(size_t{dwEnd - dwFirst} * pVol->dwBytsPerSec);
    ++pVol->dwFATCacheMisses;
    if (!pVol->pDevice->ReadSectors(dwFirst, dwEnd - dwFirst, sectors.data())) {
      // Later runs are still attempted after a failure.
      result = Batch::kFailed;
    } else {
      for (size_t k = i; k < j; ++k) {
        // With 512-byte sectors, offset 6 in sector 101 of a run starting at 100 lies at 512 + 6 =
        // 518.
        const size_t at = size_t{places[k].dwSector - dwFirst} * pVol->dwBytsPerSec + places[k].dwOffset;
        const EntryUpdate& u = updates[places[k].nUpdate];
        EncodeEntry(pVol, u.dwCluster, u.dwValue, sectors.data() + at);
      }
      if (!WriteFATSectors(pVol, dwFirst, dwEnd - dwFirst, sectors.data())) result = Batch::kFailed;
    }
    i = j;
  }
  return result;
}

// End marks lie above the bad-cluster mark: on FAT16 0xFFF8 ends a chain, while 0xFFF7 does not
// and has to be caught with IsBadCluster. An unknown type answers true.
bool CFATTable::IsEndOfChain(const FATVOLUME* pVol, uint32_t dwValue) {
  return !IsKnownType(pVol->btFATType) || dwValue > BadClusterMark(FatBits(pVol->btFATType));
}

bool CFATTable::IsBadCluster(const FATVOLUME* pVol, uint32_t dwValue) {
  return !IsKnownType(pVol->btFATType) || dwValue == BadClusterMark(FatBits(pVol->btFATType));
}

bool CFATTable::IsFreeCluster(const FATVOLUME* pVol, uint32_t dwValue) {
  return !IsKnownType(pVol->btFATType) || dwValue == kFreeCluster;
}

bool CFATTable::IsReservedValue(const FATVOLUME* pVol, uint32_t dwValue) {
  return IsKnownType(pVol->btFATType) && (dwValue == 1 || dwValue == 2);
}
