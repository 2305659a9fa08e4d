#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "platform/host/cardfat/FatVolume.h"

namespace platform::host {

// The file allocation table of a volume, held in memory. Changes are
// collected and written to every FAT copy (only the active one when the
// FAT32 mirroring is off) by Flush, together with the FAT32 FSINFO free
// count and hint. The free clusters are counted when first needed (a
// mount that only reads never needs them).
class FatTable {
 public:
  explicit FatTable(FatVolume& volume) : m_volume(volume) {}

  // Reads the active FAT; drops unflushed changes.
  [[nodiscard]] bool Load();
  [[nodiscard]] bool Flush();

  uint32_t Get(uint32_t cluster) const;
  void Set(uint32_t cluster, uint32_t value);
  uint32_t FreeCount();

  // The clusters of a chain in order. Ends at an end-of-chain mark; a
  // free, reserved, bad or out-of-range link, or a chain longer than the
  // volume (a loop), fails with kErrorInvalidData.
  [[nodiscard]] bool Chain(uint32_t first, std::vector<uint32_t>* clusters) const;
  // Takes a free cluster, marks it as the end of a chain and links it
  // behind `previous` (0: a new chain). kErrorDiskFull when none is free.
  [[nodiscard]] bool Allocate(uint32_t previous, uint32_t* cluster);
  // Frees the given clusters.
  void Free(const std::vector<uint32_t>& clusters);
  // Marks `last` as the end of its chain.
  void EndChainAt(uint32_t last);

 private:
  uint32_t ActiveCopy() const;
  void MarkDirty(uint64_t byteOffset);
  // A missing, unreadable or unsigned FSInfo sector leaves the search for
  // free clusters at the start and the free count to be counted.
  void LoadFsInfoHint();
  [[nodiscard]] bool WriteFsInfo();

  FatVolume& m_volume;
  int m_type = 0;
  std::vector<uint8_t> m_bytes;  // the FAT's bytes that cover the volume's clusters
  std::set<uint32_t> m_dirtySectors;
  std::optional<uint32_t> m_freeCount;    // not counted yet
  std::optional<uint32_t> m_fsInfoCount;  // the count a usable FSINFO sector holds
  uint32_t m_nextFree = 2;
  bool m_fsInfoChanged = false;
};

}  // namespace platform::host
