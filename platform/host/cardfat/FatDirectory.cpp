/*
 * Turns the raw slots of one FAT directory into a list of files and folders, and writes changes
 * back to the sectors they came from. Load reads every sector into one byte buffer, and parsing,
 * names and edits all work from that buffer. An edit changes the buffer first, then writes the
 * touched sectors, and parses again where the list may have changed, so pointers into the list do
 * not outlive an Add or a Remove. New clusters come from the shared FAT table, whose changes are
 * not flushed here.
 */
#include "platform/host/cardfat/FatDirectory.h"

#include <algorithm>
#include <cstring>

#include "platform/ErrorCodes.h"
#include "platform/FatLayout.h"
#include "platform/FatShortName.h"
#include "platform/LastError.h"
#include "platform/Text.h"

namespace platform::host {

namespace {

using namespace fat;
using namespace fatlayout;

// Numeric tails go up to the widest one a short name can hold.
constexpr uint32_t kMaxNumericTail = 999999;
// Both dot names are padded with spaces to the full width of the name field, because names are
// compared as fixed-length bytes.
constexpr char kDotName[] = ".          ";
constexpr char kDotDotName[] = "..         ";

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

bool IsLongNameSlot(const uint8_t* slot) {
  return (slot[dir::kAttributes] & dir::kAttrLongNameMask) == dir::kAttrLongName;
}

bool IsFree(const uint8_t* slot) { return slot[0] == dir::kEndMarker || slot[0] == dir::kDeletedMarker; }

bool HasName(const uint8_t* slot, const char* name) { return std::memcmp(slot, name, dir::kNameLength) == 0; }

// Long-name slots gathered in front of a short entry: whether they form
// one complete long name bound to it, and where that name starts. The
// name itself is read from the slots when it is asked for.
class LongNameRun {
 public:
  void Reset() { m_active = false; }

  // The slots of a long name arrive with its last part first: three slots come as order 3 with the
  // last flag, then 2, then 1, all with one checksum. A flagged slot starts a new run whatever
  // came before it. A gap, a wrong order or another checksum ends the run until the next flagged
  // slot.
  void Add(const uint8_t* slot, size_t index) {
    const uint8_t order = slot[dir::kLfnOrder] & dir::kLfnOrderMask;
    if (slot[dir::kLfnOrder] & dir::kLfnLastFlag) {
      m_active = order >= 1 && order <= dir::kLfnMaxSlots;
      m_checksum = slot[dir::kLfnChecksum];
      m_first = index;
    } else if (!m_active || order != m_expected || slot[dir::kLfnChecksum] != m_checksum) {
      m_active = false;
    }
    if (!m_active) return;
    m_expected = static_cast<uint8_t>(order - 1);
    // The slot of order 1 holds the start of the name, so only there can a terminator in first
    // place be seen.
    if (order == 1) m_empty = Get16(slot + dir::kLfnCharOffsets[0]) == 0;
  }

  // Where the long name of a short entry starts, if one is complete.
  bool Take(const uint8_t* shortEntry, size_t* first) {
    // An expected order of 0 means that the slot of order 1 was the last one seen. The checksum
    // binds the slots to this very short name: software that knows no long names can replace a
    // short entry and leave old slots in front of it.
    const bool complete = m_active && m_expected == 0 && m_checksum == dir::ShortNameChecksum(shortEntry);
    m_active = false;
    if (!complete || m_empty) return false;
    *first = m_first;
    return true;
  }

 private:
  bool m_active = false;
  bool m_empty = false;  // the name ends before its first character
  uint8_t m_expected = 0;
  uint8_t m_checksum = 0;
  size_t m_first = 0;
};

// The long name in the slots first..last-1: they stand in reverse order,
// the first part nearest the short entry at last, and the name ends at a
// NUL or with its last slot.
std::string LongName(const std::vector<uint8_t>& data, size_t first, size_t last) {
  std::u16string units;
  // The test comes before the step down, so the loop runs from last - 1 to first and also ends
  // when first is 0.
  for (size_t slot = last; slot-- > first;) {
    for (const size_t offset : dir::kLfnCharOffsets) {
      const uint16_t unit = Get16(&data[slot * dir::kEntrySize + offset]);
      if (unit == 0) return Utf16ToUtf8(units);
      units.push_back(unit);
    }
  }
  return Utf16ToUtf8(units);
}

}  // namespace

uint8_t FatDirEntry::Attributes() const { return raw[dir::kAttributes]; }
bool FatDirEntry::IsDirectory() const { return raw[dir::kAttributes] & dir::kAttrDirectory; }
uint32_t FatDirEntry::FirstCluster(int fatType) const {
  const uint32_t high = fatType == 32 ? Get16(&raw[dir::kClusterHigh]) : 0;
  // The high half moves up 16 bits: a high half of 1 and a low half of 2 give cluster 65538.
  return high << 16 | Get16(&raw[dir::kClusterLow]);
}
uint32_t FatDirEntry::Size() const { return Get32(&raw[dir::kFileSize]); }
fat::FatStamp FatDirEntry::Created() const {
  return {Get16(&raw[dir::kCreateDate]), Get16(&raw[dir::kCreateTime]), raw[dir::kCreateTenths]};
}
fat::FatStamp FatDirEntry::Written() const { return {Get16(&raw[dir::kWriteDate]), Get16(&raw[dir::kWriteTime]), 0}; }
uint16_t FatDirEntry::AccessDate() const { return Get16(&raw[dir::kAccessDate]); }

void FatDirEntry::SetAttributes(uint8_t attributes) { raw[dir::kAttributes] = attributes; }
void FatDirEntry::SetFirstCluster(uint32_t cluster) {
  Put16(&raw[dir::kClusterHigh], cluster >> 16);
  Put16(&raw[dir::kClusterLow], cluster & 0xFFFF);
}
void FatDirEntry::SetSize(uint32_t size) { Put32(&raw[dir::kFileSize], size); }
void FatDirEntry::SetCreated(const fat::FatStamp& stamp) {
  Put16(&raw[dir::kCreateDate], stamp.date);
  Put16(&raw[dir::kCreateTime], stamp.time);
  raw[dir::kCreateTenths] = stamp.tenths;
}
void FatDirEntry::SetWritten(const fat::FatStamp& stamp) {
  Put16(&raw[dir::kWriteDate], stamp.date);
  Put16(&raw[dir::kWriteTime], stamp.time);
}
void FatDirEntry::SetAccessDate(uint16_t date) { Put16(&raw[dir::kAccessDate], date); }

// The new contents are gathered in locals and taken over only after every read has succeeded, so a
// failed load leaves the directory as it was before.
bool FatDirectory::Load(uint32_t firstCluster) {
  const FatBootSector& b = m_volume->Boot();
  std::vector<uint32_t> clusters;
  std::vector<uint64_t> sectors;
  if (firstCluster == 0) {
    // FAT32 keeps its root in a cluster chain, so there is no fixed root for cluster 0 to mean.
    if (b.fatType == 32) return Fail(kErrorInvalidData);
    for (uint32_t i = 0; i < b.rootDirSectors; ++i) sectors.push_back(b.FirstRootSector() + i);
  } else {
    if (!m_table->Chain(firstCluster, &clusters)) return false;
    for (const uint32_t c : clusters)
      for (uint32_t i = 0; i < b.sectorsPerCluster; ++i) sectors.push_back(b.ClusterSector(c) + i);
  }
  std::vector<uint8_t> data(sectors.size() * b.bytesPerSector);
  // Sectors come in runs of a cluster (or the whole fixed root).
  const uint32_t run = firstCluster == 0 ? b.rootDirSectors : b.sectorsPerCluster;
  // Only the sectors within one cluster are sure to be adjacent, so a chain takes one read per
  // cluster: three clusters of 8 sectors are read at indexes 0, 8 and 16.
  for (size_t i = 0; i < sectors.size(); i += run)
    if (!m_volume->ReadSectors(sectors[i], run, &data[i * b.bytesPerSector])) return false;
  m_firstCluster = firstCluster;
  m_clusters = std::move(clusters);
  m_sectors = std::move(sectors);
  m_data = std::move(data);
  m_damaged = false;
  Parse();
  return true;
}

// Rebuilds the list from the byte buffer alone. Slots are visited in rising order, which keeps the
// list sorted by slot as the binary search in IndexOf requires.
void FatDirectory::Parse() {
  m_entries.clear();
  LongNameRun longName;
  for (size_t i = 0; i < SlotCount(); ++i) {
    const uint8_t* slot = &m_data[i * dir::kEntrySize];
    if (slot[0] == dir::kEndMarker) break;
    if (slot[0] == dir::kDeletedMarker) {
      longName.Reset();
      continue;
    }
    // This test has to come before the one for the volume label, because the attribute value of a
    // long-name slot includes the label bit.
    if (IsLongNameSlot(slot)) {
      longName.Add(slot, i);
      continue;
    }
    const uint8_t attributes = slot[dir::kAttributes];
    if ((attributes & dir::kAttrVolumeLabel) || HasName(slot, kDotName) || HasName(slot, kDotDotName)) {
      longName.Reset();
      continue;
    }
    FatDirEntry& entry = m_entries.emplace_back();
    std::memcpy(entry.raw.data(), slot, dir::kEntrySize);
    entry.slot = i;
    entry.firstSlot = i;
    // Take changes firstSlot only when a complete long name stands in front; otherwise it stays
    // equal to slot, which is how HasLongName tells the two cases apart.
    longName.Take(slot, &entry.firstSlot);
  }
  // The index holds positions in m_entries, which mean nothing once the list has been rebuilt.
  m_byName.clear();
}

// Returns the size of the list when no short entry stands at this slot, for instance when it is
// deleted or holds part of a long name.
size_t FatDirectory::IndexOf(size_t slot) const {
  const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), slot,
                                   [](const FatDirEntry& entry, size_t s) { return entry.slot < s; });
  return it != m_entries.end() && it->slot == slot ? static_cast<size_t>(it - m_entries.begin()) : m_entries.size();
}

const FatDirEntry* FatDirectory::EntryAt(size_t slot) const {
  const size_t index = IndexOf(slot);
  return index < m_entries.size() ? &m_entries[index] : nullptr;
}

size_t FatDirectory::Bytes() const {
  constexpr size_t kIndexedNameBytes = 64;  // about a key, its node and its entry list
  return m_data.size() + m_sectors.size() * sizeof(uint64_t) + m_entries.size() * sizeof(FatDirEntry) +
         m_byName.size() * kIndexedNameBytes;
}

std::string FatDirectory::NameOf(const FatDirEntry& entry) const {
  if (entry.HasLongName()) return LongName(m_data, entry.firstSlot, entry.slot);
  return ShortTextOf(entry);
}

std::string FatDirectory::ShortTextOf(const FatDirEntry& entry) const {
  return FatShortName::Display(entry.raw.data(), entry.raw[dir::kCaseFlags], m_volume->OemCodePage());
}

// A search finds an entry by its long name or, where it has one, by its
// short name too. The case flags of a short name change only its case, so
// the index outlives a rewrite that changes them.
void FatDirectory::IndexNames() const {
  m_byName.reserve(m_entries.size());
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const FatDirEntry& entry = m_entries[i];
    m_byName[FoldCase(NameOf(entry))].push_back(i);
    if (!entry.HasLongName()) continue;
    std::vector<size_t>& bearers = m_byName[FoldCase(ShortTextOf(entry))];
    // The long and short name of one entry can fold to the same key. Positions are added in rising
    // order, so a look at the last one is enough to keep the entry from being listed twice.
    if (bearers.empty() || bearers.back() != i) bearers.push_back(i);
  }
}

// The entry to ignore is matched by slot, so a copy of it serves as well. The returned pointer
// leads into m_entries and holds until the next parse.
const FatDirEntry* FatDirectory::Find(std::string_view name, const FatDirEntry* ignore) const {
  // An empty index beside a list with entries means that no search has run since the last parse.
  if (m_byName.empty() && !m_entries.empty()) IndexNames();
  const auto found = m_byName.find(FoldCase(name));
  if (found == m_byName.end()) return nullptr;
  for (const size_t i : found->second) {
    const FatDirEntry& entry = m_entries[i];
    if (!ignore || entry.slot != ignore->slot) return &entry;
  }
  return nullptr;
}

// Compares the stored name bytes themselves, as a new short name must differ from them exactly
// there; long names play no part.
bool FatDirectory::ShortNameTaken(const ShortName& name, const FatDirEntry* ignore) const {
  for (const FatDirEntry& entry : m_entries) {
    if (ignore && entry.slot == ignore->slot) continue;
    if (std::memcmp(entry.raw.data(), name.data(), dir::kNameLength) == 0) return true;
  }
  return false;
}

// Tries three forms in turn: the name itself as a plain short name, the basis name if nothing was
// lost in making it, and the basis with the tails 1, 2, 3 and so on until one is free. The last
// two need long-name slots to preserve the name as given.
bool FatDirectory::ChooseShortName(const std::string& name, const FatDirEntry* ignore, ShortName* shortName,
                                   uint8_t* caseFlags, bool* needsLongName) const {
  if (FitsShortName(name, shortName, caseFlags) && !ShortNameTaken(*shortName, ignore)) {
    *needsLongName = false;
    return true;
  }
  *needsLongName = true;
  *caseFlags = 0;
  bool lossy = false;
  const ShortName basis = BasisShortName(name, &lossy);
  if (!lossy && !ShortNameTaken(basis, ignore)) {
    *shortName = basis;
    return true;
  }
  for (uint32_t n = 1; n <= kMaxNumericTail; ++n) {
    *shortName = WithNumericTail(basis, n);
    if (!ShortNameTaken(*shortName, ignore)) return true;
  }
  return Fail(kErrorAlreadyExists);
}

bool FatDirectory::Add(const std::string& name, const FatRawEntry& model, const FatDirEntry* ignore,
                       FatDirEntry* added) {
  ShortName shortName;
  uint8_t caseFlags = 0;
  bool needsLongName = false;
  if (!ChooseShortName(name, ignore, &shortName, &caseFlags, &needsLongName)) return false;
  std::vector<uint8_t> slots;
  // The long-name slots are built from the short name as well, so that name has to be settled
  // first.
  if (needsLongName) slots = LongNameSlots(Utf8ToUtf16(name), shortName);
  FatDirEntry entry;
  entry.raw = model;
  std::memcpy(entry.raw.data(), shortName.data(), dir::kNameLength);
  entry.raw[dir::kCaseFlags] = caseFlags;
  slots.insert(slots.end(), entry.raw.begin(), entry.raw.end());

  const size_t count = slots.size() / dir::kEntrySize;
  size_t first = 0;
  if (!FindFreeRun(count, &first)) return false;
  std::memcpy(&m_data[first * dir::kEntrySize], slots.data(), slots.size());
  if (!WriteSlots(first, count)) return false;
  // The short entry is the last slot of the group, at first + count - 1: three slots placed from
  // slot 10 on put it at slot 12, where the search below finds it.
  Parse();
  *added = *std::find_if(m_entries.begin(), m_entries.end(),
                         [&](const FatDirEntry& e) { return e.slot == first + count - 1; });
  return true;
}

// Finds count free slots in a row, which may cross sector and cluster borders. Without such a run
// the directory grows by one cluster and the search starts over, so free slots at the old end
// count too: with 2 free there and 3 needed, only 1 comes from the new cluster. The loop ends at
// the latest when Grow refuses.
bool FatDirectory::FindFreeRun(size_t count, size_t* first) {
  while (true) {
    size_t run = 0;
    bool pastEnd = false;
    for (size_t i = 0; i < SlotCount(); ++i) {
      const uint8_t* slot = &m_data[i * dir::kEntrySize];
      // From the end marker on, each slot counts as free, whatever its first byte.
      pastEnd = pastEnd || slot[0] == dir::kEndMarker;
      run = (pastEnd || IsFree(slot)) ? run + 1 : 0;
      if (run == count) {
        *first = i + 1 - count;
        return true;
      }
    }
    if (!Grow()) return false;
  }
}

bool FatDirectory::Grow() {
  const FatBootSector& b = m_volume->Boot();
  const size_t slotsPerCluster = b.ClusterBytes() / dir::kEntrySize;
  // The fixed root has no clusters and cannot grow; a chain stops at the largest number of slots a
  // directory may have.
  if (m_clusters.empty() || SlotCount() + slotsPerCluster > dir::kMaxEntries) return Fail(kErrorDiskFull);
  uint32_t cluster = 0;
  if (!m_table->Allocate(m_clusters.back(), &cluster)) return false;
  const std::vector<uint8_t> zeros(b.ClusterBytes(), 0);
  // The zeros go to the card before the cluster joins the lists in memory. A zero first byte is
  // the end marker, so the new slots read as unused.
  if (!m_volume->WriteClusterSectors(cluster, 0, b.sectorsPerCluster, zeros.data())) return false;
  m_clusters.push_back(cluster);
  for (uint32_t i = 0; i < b.sectorsPerCluster; ++i) m_sectors.push_back(b.ClusterSector(cluster) + i);
  m_data.insert(m_data.end(), zeros.begin(), zeros.end());
  return true;
}

// Marks the long-name slots and the short entry by their first byte and moves nothing, so the
// other entries keep their slot numbers. The slots in entry have to be current, as they are not
// looked up again.
bool FatDirectory::Remove(const FatDirEntry& entry) {
  for (size_t i = entry.firstSlot; i <= entry.slot; ++i) m_data[i * dir::kEntrySize] = dir::kDeletedMarker;
  if (!WriteSlots(entry.firstSlot, entry.slot - entry.firstSlot + 1)) return false;
  Parse();
  return true;
}

// An entry that keeps its name and stays a file or folder keeps its place
// among the entries and its long name; the rest of the directory is not
// parsed again (every write to a file rewrites its entry).
bool FatDirectory::Rewrite(const FatDirEntry& entry) {
  uint8_t* slot = &m_data[entry.slot * dir::kEntrySize];
  // The comparison has to happen before the copy below overwrites the old bytes. The exclusive or
  // leaves a bit set where old and new attributes differ, so a changed label bit, which decides
  // whether Parse lists the slot, also forces a new parse.
  const bool sameName = std::memcmp(slot, entry.raw.data(), dir::kNameLength) == 0 &&
                        ((slot[dir::kAttributes] ^ entry.raw[dir::kAttributes]) & dir::kAttrVolumeLabel) == 0;
  std::memcpy(slot, entry.raw.data(), dir::kEntrySize);
  if (!WriteSlots(entry.slot, 1)) return false;
  const size_t index = IndexOf(entry.slot);
  if (!sameName || index == m_entries.size()) {
    Parse();
    return true;
  }
  m_entries[index].raw = entry.raw;
  return true;
}

bool FatDirectory::SetParentLink(uint32_t parentCluster) {
  for (size_t i = 0; i < SlotCount(); ++i) {
    uint8_t* slot = &m_data[i * dir::kEntrySize];
    if (slot[0] == dir::kEndMarker) break;
    // The raw slots are searched because Parse leaves ".." out of the list; for the same reason no
    // parse is needed after the change.
    if (!HasName(slot, kDotDotName)) continue;
    Put16(slot + dir::kClusterHigh, parentCluster >> 16);
    Put16(slot + dir::kClusterLow, parentCluster & 0xFFFF);
    return WriteSlots(i, 1);
  }
  return true;  // a directory without ".." has nothing to repoint
}

// Writes whole sectors, the smallest unit the volume takes. With 512-byte sectors, slots 15 to 17
// cover bytes 480 to 575 and so sectors 0 and 1. count must be at least 1, since the last byte is
// found by subtracting 1.
bool FatDirectory::WriteSlots(size_t first, size_t count) {
  const uint32_t bytesPerSector = m_volume->SectorSize();
  const size_t firstSector = first * dir::kEntrySize / bytesPerSector;
  const size_t lastSector = ((first + count) * dir::kEntrySize - 1) / bytesPerSector;
  for (size_t s = firstSector; s <= lastSector; ++s) {
    if (!m_volume->WriteSectors(m_sectors[s], 1, &m_data[s * bytesPerSector])) {
      // Sectors before the failed one may already be on the card, so buffer and card can differ
      // from here on.
      m_damaged = true;
      return false;
    }
  }
  return true;
}

// Fills the first two slots of the caller's buffer and leaves the rest alone, so the caller has to
// zero it beforehand. Both entries take attributes and times from model and differ in name and
// cluster.
void FatDirectory::WriteDotEntries(uint8_t* cluster, const FatRawEntry& model, uint32_t self, uint32_t parent) {
  FatDirEntry dot;
  dot.raw = model;
  std::memcpy(dot.raw.data(), kDotName, dir::kNameLength);
  dot.raw[dir::kCaseFlags] = 0;
  dot.SetFirstCluster(self);
  std::memcpy(cluster, dot.raw.data(), dir::kEntrySize);
  std::memcpy(dot.raw.data(), kDotDotName, dir::kNameLength);
  dot.SetFirstCluster(parent);
  std::memcpy(cluster + dir::kEntrySize, dot.raw.data(), dir::kEntrySize);
}

}  // namespace platform::host
