#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FatLayout.h"
#include "platform/host/cardfat/FatNames.h"
#include "platform/host/cardfat/FatTable.h"
#include "platform/host/cardfat/FatTimes.h"
#include "platform/host/cardfat/FatVolume.h"

namespace platform::host {

using FatRawEntry = std::array<uint8_t, 32>;

// One file or folder of a directory, as its entries stand on the card.
// Its names are its directory's to build (FatDirectory::NameOf).
struct FatDirEntry {
  FatRawEntry raw{};     // the short entry
  size_t firstSlot = 0;  // the entry's first slot (its first long-name slot)
  size_t slot = 0;       // the short entry's slot

  // Whether a complete long name stands in the slots before the short entry.
  bool HasLongName() const { return firstSlot != slot; }
  uint8_t Attributes() const;
  bool IsDirectory() const;
  // FAT12/16 keep other data in the high half of the cluster field.
  uint32_t FirstCluster(int fatType) const;
  uint32_t Size() const;
  fat::FatStamp Created() const;
  fat::FatStamp Written() const;
  uint16_t AccessDate() const;

  void SetAttributes(uint8_t attributes);
  void SetFirstCluster(uint32_t cluster);
  void SetSize(uint32_t size);
  void SetCreated(const fat::FatStamp& stamp);
  void SetWritten(const fat::FatStamp& stamp);
  void SetAccessDate(uint16_t date);
};

// A directory loaded into memory: the fixed root of FAT12/16 (first
// cluster 0) or a cluster chain. Changes are written through at once, so
// the copy in memory stays what the card holds until a write fails
// (Damaged). Names are built only when they are asked for: a walk that
// wants only clusters builds none. The first search indexes the names by
// their folded form, so that finding each of n entries in turn costs n
// lookups rather than n squared comparisons.
class FatDirectory {
 public:
  FatDirectory(FatVolume& volume, FatTable& table) : m_volume(&volume), m_table(&table) {}

  [[nodiscard]] bool Load(uint32_t firstCluster);
  uint32_t FirstCluster() const { return m_firstCluster; }
  // The clusters of the directory, in order; empty for the fixed root.
  const std::vector<uint32_t>& Clusters() const { return m_clusters; }
  // About the bytes of memory the directory holds.
  size_t Bytes() const;
  // A write failed: what the card holds in its sectors is not known.
  [[nodiscard]] bool Damaged() const { return m_damaged; }
  // Every file and folder; "." , ".." and the volume label are left out.
  const std::vector<FatDirEntry>& Entries() const { return m_entries; }
  // The entry whose long or short name equals name, ignoring case.
  const FatDirEntry* Find(std::string_view name, const FatDirEntry* ignore = nullptr) const;
  // The entry whose short entry is at slot, or nullptr.
  const FatDirEntry* EntryAt(size_t slot) const;
  // The name an entry of this directory (as it stands now) is listed
  // under: its long name, else its short name as shown.
  std::string NameOf(const FatDirEntry& entry) const;

  // Adds an entry named `name` whose short entry takes every field but
  // the name from `model`. A name that is not a plain 8.3 name gets
  // long-name slots and a generated short name unique in the directory
  // (`ignore` is an entry about to be removed). Grows the directory when
  // it is full (FAT table changes are left for the caller to flush);
  // kErrorDiskFull for a full fixed root.
  [[nodiscard]] bool Add(const std::string& name, const FatRawEntry& model, const FatDirEntry* ignore,
                         FatDirEntry* added);
  [[nodiscard]] bool Remove(const FatDirEntry& entry);
  // Writes entry.raw back to its slot (an entry of this directory).
  [[nodiscard]] bool Rewrite(const FatDirEntry& entry);
  // Points the ".." entry at another parent (0 for the root).
  [[nodiscard]] bool SetParentLink(uint32_t parentCluster);

  // The "." and ".." entries that start a new directory's first cluster.
  static void WriteDotEntries(uint8_t* cluster, const FatRawEntry& model, uint32_t self, uint32_t parent);

 private:
  void Parse();
  void IndexNames() const;
  size_t IndexOf(size_t slot) const;
  std::string ShortTextOf(const FatDirEntry& entry) const;
  bool ShortNameTaken(const fat::ShortName& name, const FatDirEntry* ignore) const;
  [[nodiscard]] bool ChooseShortName(const std::string& name, const FatDirEntry* ignore, fat::ShortName* shortName,
                                     uint8_t* caseFlags, bool* needsLongName) const;
  [[nodiscard]] bool FindFreeRun(size_t count, size_t* first);
  [[nodiscard]] bool Grow();
  [[nodiscard]] bool WriteSlots(size_t first, size_t count);
  size_t SlotCount() const { return m_data.size() / fatlayout::dir::kEntrySize; }

  FatVolume* m_volume;
  FatTable* m_table;
  uint32_t m_firstCluster = 0;
  std::vector<uint32_t> m_clusters;  // empty for the fixed root
  std::vector<uint64_t> m_sectors;   // every sector of the directory, in order
  std::vector<uint8_t> m_data;
  std::vector<FatDirEntry> m_entries;  // in slot order
  // Each folded long and short name, with the entries that bear it in
  // slot order; built by the first search, dropped by every parse.
  mutable std::unordered_map<std::string, std::vector<size_t>> m_byName;
  bool m_damaged = false;
};

}  // namespace platform::host
