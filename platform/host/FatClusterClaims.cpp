/*
 * Finds out whether a cluster chain is also used by something other than its owner. Build walks
 * the folders from the root and counts, per cluster, the directory entries that start there;
 * SharedWithOthers combines these counts with the links in the FAT. Release keeps the counts right
 * when an entry goes, without a new walk.
 */
#include "platform/host/FatClusterClaims.h"

#include <unordered_set>

#include "platform/host/FatDirectory.h"

namespace platform::host {

bool FatClusterClaims::Build(FatVolume& volume, FatTable& table, uint32_t rootCluster) {
  m_starts.clear();
  const int fatType = volume.Boot().fatType;
  std::vector<uint32_t> pending = {rootCluster};
  std::unordered_set<uint32_t> listed = {rootCluster};
  while (!pending.empty()) {
    FatDirectory dir(volume, table);
    // On failure the counts cover only the folders read so far.
    if (!dir.Load(pending.back())) return false;
    pending.pop_back();
    for (const FatDirEntry& entry : dir.Entries()) {
      const uint32_t first = entry.FirstCluster(fatType);
      if (first == 0) continue;
      ++m_starts[first];
      // A folder that two entries name is listed once.
      if (entry.IsDirectory() && listed.insert(first).second) pending.push_back(first);
    }
  }
  return true;
}

bool FatClusterClaims::SharedWithOthers(const std::vector<uint32_t>& chain, const FatTable& table,
                                        uint32_t maxCluster) const {
  std::vector<bool> inChain(size_t{maxCluster} + 1, false);
  for (uint32_t cluster : chain)
    if (cluster <= maxCluster) inChain[cluster] = true;
  for (size_t i = 0; i < chain.size(); ++i) {
    const auto it = m_starts.find(chain[i]);
    // The chain's own entry accounts for one start at its first cluster; a start at a later
    // cluster is foreign.
    const uint32_t own = i == 0 ? 1 : 0;
    if (it != m_starts.end() && it->second > own) return true;
  }
  // Looks for links from outside: with chain 5, 6, 7, a cluster 9 whose next is 6 makes it shared.
  for (uint32_t cluster = 2; cluster <= maxCluster; ++cluster) {
    if (inChain[cluster]) continue;
    const uint32_t next = table.Get(cluster);
    if (next <= maxCluster && inChain[next]) return true;
  }
  return false;
}

void FatClusterClaims::Release(uint32_t firstCluster) {
  const auto it = m_starts.find(firstCluster);
  if (it != m_starts.end() && --it->second == 0) m_starts.erase(it);
}

}  // namespace platform::host
