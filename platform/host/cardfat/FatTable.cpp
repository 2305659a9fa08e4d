/*
 * Keeps a volume's allocation table in memory and edits it there until a flush writes the touched
 * sectors back. Entry changes go through one setter, which records the dirty sectors and keeps the
 * free count right, so allocating, freeing and cutting chains need no bookkeeping of their own.
 * Load has to succeed before entries are used, since it sets the entry width and fills the bytes.
 * The FSINFO sector serves as a search hint and is rewritten after the FAT copies.
 */
#include "platform/host/cardfat/FatTable.h"

#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/FatLayout.h"
#include "platform/LastError.h"

namespace platform::host {

namespace {

using namespace fatlayout;

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

}  // namespace

uint32_t FatTable::ActiveCopy() const {
  const FatBootSector& b = m_volume.Boot();
  return (b.fatType == 32 && (b.extFlags & bs::kMirroredFatsOff)) ? b.extFlags & bs::kActiveFatMask : 0;
}

bool FatTable::Load() {
  const FatBootSector& b = m_volume.Boot();
  m_type = b.fatType;
  // The extra byte covers a FAT12 entry that ends in mid-byte: with MaxCluster 2848, 2849 * 12 / 8
  // gives 4273, but the last entry uses bytes 4272 and 4273, so 4274 are needed.
  const uint64_t neededBytes = (uint64_t{b.MaxCluster()} + 1) * static_cast<uint32_t>(m_type) / 8 + 1;
  const uint32_t sectors = static_cast<uint32_t>((neededBytes + b.bytesPerSector - 1) / b.bytesPerSector);
  std::vector<uint8_t> bytes(size_t{sectors} * b.bytesPerSector);
  if (!m_volume.ReadSectors(b.FirstFatSector() + uint64_t{ActiveCopy()} * b.fatSectors, sectors, bytes.data()))
    return false;
  // Replaced only after the read succeeded, so a failed one leaves the earlier bytes and the
  // pending changes in place.
  m_bytes = std::move(bytes);
  m_dirtySectors.clear();
  m_fsInfoChanged = false;
  m_freeCount.reset();
  m_fsInfoCount.reset();
  m_nextFree = kFirstDataCluster;
  if (m_type == 32) LoadFsInfoHint();
  return true;
}

// Scans the table once; from then on Set adjusts the cached number.
uint32_t FatTable::FreeCount() {
  if (!m_freeCount) {
    uint32_t count = 0;
    for (uint32_t c = kFirstDataCluster; c <= m_volume.Boot().MaxCluster(); ++c) count += Get(c) == kFreeCluster;
    m_freeCount = count;
  }
  return *m_freeCount;
}

void FatTable::LoadFsInfoHint() {
  const FatBootSector& b = m_volume.Boot();
  if (b.fsInfoSector == 0 || b.fsInfoSector >= b.reservedSectors) return;
  std::vector<uint8_t> sector(b.bytesPerSector);
  if (!m_volume.ReadSectors(b.fsInfoSector, 1, sector.data())) return;
  if (Get32(&sector[fsinfo::kLeadSignature]) != fsinfo::kLeadValue ||
      Get32(&sector[fsinfo::kStructSignature]) != fsinfo::kStructValue)
    return;
  const uint32_t hint = Get32(&sector[fsinfo::kNextFree]);
  if (b.IsValidCluster(hint)) m_nextFree = hint;
  // Kept only for Flush to compare with the real count; allocation does not rely on it.
  m_fsInfoCount = Get32(&sector[fsinfo::kFreeCount]);
}

uint32_t FatTable::Get(uint32_t cluster) const {
  switch (m_type) {
    case 12: {
      // FAT12 entries take one and a half bytes, so two neighbours share a byte. Cluster 5 starts
      // at byte 7 and, being odd, uses the upper 12 bits: a pair of 0x1234 gives 0x123.
      const size_t offset = cluster + cluster / 2;
      const uint32_t pair = Get16(&m_bytes[offset]);
      return (cluster & 1) ? pair >> 4 : pair & kFat12EntryMask;
    }
    case 16: return Get16(&m_bytes[size_t{cluster} * 2]);
    default: return Get32(&m_bytes[size_t{cluster} * 4]) & kFat32EntryMask;
  }
}

void FatTable::Set(uint32_t cluster, uint32_t value) {
  const uint32_t before = Get(cluster);
  switch (m_type) {
    case 12: {
      const size_t offset = cluster + cluster / 2;
      const uint32_t pair = Get16(&m_bytes[offset]);
      // The four bits of the neighbouring entry must survive: setting cluster 5 to 0xFFF turns
      // 0x1234 into 0xFFF4.
      const uint32_t merged = (cluster & 1) ? (pair & 0x000F) | (value & kFat12EntryMask) << 4
                                             : (pair & 0xF000) | (value & kFat12EntryMask);
      Put16(&m_bytes[offset], merged);
      MarkDirty(offset);
      // The pair can straddle two sectors: with 512-byte sectors, cluster 341 uses bytes 511 and
      // 512.
      MarkDirty(offset + 1);
      break;
    }
    case 16:
      Put16(&m_bytes[size_t{cluster} * 2], value);
      MarkDirty(size_t{cluster} * 2);
      break;
    default: {
      // The top four bits are reserved and keep what they hold.
      uint8_t* p = &m_bytes[size_t{cluster} * 4];
      Put32(p, (Get32(p) & ~kFat32EntryMask) | (value & kFat32EntryMask));
      MarkDirty(size_t{cluster} * 4);
      break;
    }
  }
  const bool wasFree = before == kFreeCluster;
  const bool isFree = value == kFreeCluster;
  // Relinking a used cluster leaves the count alone, and so does freeing a free one. Entries 0 and
  // 1 stand for no data cluster and are not counted.
  if (cluster < kFirstDataCluster || wasFree == isFree) return;
  if (m_freeCount) *m_freeCount = isFree ? *m_freeCount + 1 : *m_freeCount - 1;
  m_fsInfoChanged = true;
}

void FatTable::MarkDirty(uint64_t byteOffset) {
  m_dirtySectors.insert(static_cast<uint32_t>(byteOffset / m_volume.SectorSize()));
}

bool FatTable::Chain(uint32_t first, std::vector<uint32_t>* clusters) const {
  const FatBootSector& b = m_volume.Boot();
  const uint32_t bad = BadClusterMark(m_type);
  clusters->clear();
  uint32_t cluster = first;
  while (true) {
    // The size check still lets a chain hold every cluster of the volume once; one more link
    // proves a loop. A first cluster of 0 fails too, so callers must handle files without clusters
    // themselves.
    if (!b.IsValidCluster(cluster) || clusters->size() >= b.clusterCount) return Fail(kErrorInvalidData);
    clusters->push_back(cluster);
    const uint32_t next = Get(cluster);
    // End marks are the values above the bad mark. Any other value goes round again and has to
    // pass as a valid cluster.
    if (next > bad) return true;
    cluster = next;
  }
}

bool FatTable::Allocate(uint32_t previous, uint32_t* cluster) {
  const FatBootSector& b = m_volume.Boot();
  if (FreeCount() == 0) return Fail(kErrorDiskFull);
  // The search starts at the hint and wraps from the last cluster to the first, so it visits each
  // cluster at most once.
  uint32_t candidate = b.IsValidCluster(m_nextFree) ? m_nextFree : kFirstDataCluster;
  for (uint32_t tried = 0; tried < b.clusterCount; ++tried) {
    if (Get(candidate) == kFreeCluster) {
      Set(candidate, EndOfChainMark(m_type));
      // Overwrites the link of previous, which should therefore be the last cluster of its chain.
      if (previous != 0) Set(previous, candidate);
      m_nextFree = candidate == b.MaxCluster() ? kFirstDataCluster : candidate + 1;
      *cluster = candidate;
      return true;
    }
    candidate = candidate == b.MaxCluster() ? kFirstDataCluster : candidate + 1;
  }
  return Fail(kErrorDiskFull);
}

void FatTable::Free(const std::vector<uint32_t>& clusters) {
  for (const uint32_t c : clusters) Set(c, kFreeCluster);
}

// Clusters behind last stay marked as used; collect them with Chain before the cut if they are to
// be freed.
void FatTable::EndChainAt(uint32_t last) { Set(last, EndOfChainMark(m_type)); }

bool FatTable::Flush() {
  const FatBootSector& b = m_volume.Boot();
  const bool mirrored = !(b.fatType == 32 && (b.extFlags & bs::kMirroredFatsOff));
  for (auto it = m_dirtySectors.begin(); it != m_dirtySectors.end();) {
    const uint8_t* data = &m_bytes[size_t{*it} * b.bytesPerSector];
    for (uint32_t copy = 0; copy < b.numFats; ++copy) {
      if (!mirrored && copy != ActiveCopy()) continue;
      if (!m_volume.WriteSectors(b.FirstFatSector() + uint64_t{copy} * b.fatSectors + *it, 1, data)) return false;
    }
    // Forgotten only once its copies are written, so after a failed write the next Flush tries
    // this sector again.
    it = m_dirtySectors.erase(it);
  }
  if (m_type != 32) return true;
  // A stale free count is put right on the first flush.
  const bool stale = m_fsInfoCount && *m_fsInfoCount != FreeCount();
  return !(m_fsInfoChanged || stale) || WriteFsInfo();
}

bool FatTable::WriteFsInfo() {
  const FatBootSector& b = m_volume.Boot();
  if (b.fsInfoSector == 0 || b.fsInfoSector >= b.reservedSectors) return true;
  // The sector is read first so that its other bytes are written back unchanged.
  std::vector<uint8_t> sector(b.bytesPerSector);
  if (!m_volume.ReadSectors(b.fsInfoSector, 1, sector.data())) return false;
  // A damaged FSINFO sector is left alone rather than half repaired.
  if (Get32(&sector[fsinfo::kLeadSignature]) != fsinfo::kLeadValue ||
      Get32(&sector[fsinfo::kStructSignature]) != fsinfo::kStructValue)
    return true;
  Put32(&sector[fsinfo::kFreeCount], FreeCount());
  Put32(&sector[fsinfo::kNextFree], m_nextFree);
  if (!m_volume.WriteSectors(b.fsInfoSector, 1, sector.data())) return false;
  m_fsInfoChanged = false;
  m_fsInfoCount = FreeCount();
  return true;
}

}  // namespace platform::host
