/*
 * Counts, over a whole FAT volume, how many directory entries start at each cluster and how many
 * FAT links lead into it, and judges from the two counts whether a chain overlaps another. Build
 * has to run first; it discards earlier counts, and leaves them incomplete when a directory cannot
 * be loaded. Release then adjusts them for one removed entry without a new walk.
 */
#include "platform/host/cardfat/FatClusterClaims.h"

#include <unordered_set>

#include "platform/host/cardfat/FatDirectory.h"

namespace platform::host {

namespace {

constexpr uint8_t kManyLinks = 255;

}  // namespace

bool FatClusterClaims::Build(FatVolume& volume, FatTable& table, uint32_t rootCluster) {
  m_starts.clear();
  const uint32_t maxCluster = volume.Boot().MaxCluster();
  m_linksInto.assign(size_t{maxCluster} + 1, 0);
  for (uint32_t cluster = 2; cluster <= maxCluster; ++cluster) {
    const uint32_t next = table.Get(cluster);
    // The count stops at 255 instead of wrapping to 0, which would make a much-linked cluster look
    // unlinked.
    if (next >= 2 && next <= maxCluster && m_linksInto[next] < kManyLinks) ++m_linksInto[next];
  }
  const int fatType = volume.Boot().fatType;
  std::vector<uint32_t> pending = {rootCluster};
  std::unordered_set<uint32_t> listed = {rootCluster};
  while (!pending.empty()) {
    FatDirectory dir(volume, table);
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

// The chain's own entry starts it, and its own links lead into each of its
// clusters but the first, once.
bool FatClusterClaims::SharedWithOthers(const std::vector<uint32_t>& chain) const {
  for (size_t i = 0; i < chain.size(); ++i) {
    const bool first = i == 0;
    const auto it = m_starts.find(chain[i]);
    // For a sound chain 5, 6, 7 cluster 5 has one start and no link, while 6 and 7 have no start
    // and one link each; two links into 6 mean that another cluster points there too.
    if (it != m_starts.end() && it->second > (first ? 1u : 0u)) return true;
    if (chain[i] < m_linksInto.size() && m_linksInto[chain[i]] > (first ? 0 : 1)) return true;
  }
  return false;
}

void FatClusterClaims::Release(const std::vector<uint32_t>& chain) {
  if (chain.empty()) return;
  const auto it = m_starts.find(chain.front());
  if (it != m_starts.end() && --it->second == 0) m_starts.erase(it);
  for (uint32_t cluster : chain)
    if (cluster < m_linksInto.size()) m_linksInto[cluster] = 0;
}

}  // namespace platform::host
