#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

#include "platform/host/cardfat/FatDirectory.h"
#include "platform/host/cardfat/FatTable.h"
#include "platform/host/cardfat/FatVolume.h"

namespace platform::host {

// The folders of a FAT volume that the card driver has read, kept by first
// cluster (0: the fixed root of FAT12/16), so that finding a path reads
// none of its folders again. The driver changes a folder only through the
// copy kept here, which therefore stays what the card holds. A copy is
// dropped when it may no longer be: a write to it failed, the driver freed
// one of its clusters or wrote file data into one (a damaged card's chains
// can share clusters), or the driver clears the cache (a failed change, a
// soft reset). A folder that shares a cluster with another is not kept:
// each would write its own copy of that cluster over the other's changes.
// Past a budget of memory, the folders that no request holds are dropped.
class FatFolderCache {
 public:
  FatFolderCache(FatVolume& volume, FatTable& table) : m_volume(volume), m_table(table) {}

  // The folder whose chain starts at firstCluster; nullptr, with the last
  // error, when it cannot be read.
  [[nodiscard]] std::shared_ptr<FatDirectory> Get(uint32_t firstCluster);
  // Drops the folders that use any of these clusters.
  void Forget(std::span<const uint32_t> clusters);
  void Clear();

 private:
  struct Kept {
    std::shared_ptr<FatDirectory> folder;
    size_t clustersNoted = 0;  // the first clusters of its chain that m_owners holds
    size_t bytes = 0;          // what m_bytes counts for it
  };

  // Notes what a kept folder has grown by since; false when one of its
  // clusters belongs to another kept folder, which is then dropped.
  [[nodiscard]] bool Note(uint32_t firstCluster, Kept* kept);
  void Drop(uint32_t firstCluster);
  void MakeRoom();

  FatVolume& m_volume;
  FatTable& m_table;
  std::unordered_map<uint32_t, Kept> m_folders;
  std::unordered_map<uint32_t, uint32_t> m_owners;  // cluster -> first cluster of the kept folder using it
  size_t m_bytes = 0;
};

}  // namespace platform::host
