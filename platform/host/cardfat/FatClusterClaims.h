#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/host/cardfat/FatTable.h"
#include "platform/host/cardfat/FatVolume.h"

namespace platform::host {

// Which clusters the entries of a FAT volume start their chains at, and
// how many FAT links lead into each cluster, so that a delete can tell in
// the length of its chain whether a cluster it would free belongs to
// another chain too (a cross-linked card). Built by one walk of every
// directory and one pass over the FAT; the card driver keeps it current
// through its own deletes and builds it again after any other change.
class FatClusterClaims {
 public:
  // Walks every directory from the root (first cluster rootCluster, 0 for
  // the fixed root of FAT12/16) and reads every FAT link. false, with the
  // last error, when a directory cannot be read: such a card's chains are
  // not vouched for.
  [[nodiscard]] bool Build(FatVolume& volume, FatTable& table, uint32_t rootCluster);

  // Whether freeing chain (one entry's chain, first cluster first) would
  // free a cluster that another chain uses: another entry starts inside
  // it, or a FAT link from a cluster outside it leads into it.
  bool SharedWithOthers(const std::vector<uint32_t>& chain) const;

  // The entry whose chain this was is gone, and the chain freed.
  void Release(const std::vector<uint32_t>& chain);

 private:
  std::unordered_map<uint32_t, uint32_t> m_starts;  // first cluster -> entries that name it
  std::vector<uint8_t> m_linksInto;                 // per cluster, up to 255
};

}  // namespace platform::host
