/*
 * Hands out shared in-memory folder copies and keeps three records in step: the copies, the owner
 * of each noted cluster, and a byte total. Get loads on a miss, and on a hit too has Note catch up
 * with growth since the last call. Drop takes a folder out of all three.
 */
#include "platform/host/cardfat/FatFolderCache.h"

#include <iterator>

namespace platform::host {

namespace {

// The memory that kept folders take at most: the folders of some 20,000 files.
constexpr size_t kMaxBytes = size_t{4} << 20;

}  // namespace

std::shared_ptr<FatDirectory> FatFolderCache::Get(uint32_t firstCluster) {
  if (const auto it = m_folders.find(firstCluster); it != m_folders.end()) {
    if (!it->second.folder->Damaged() && Note(firstCluster, &it->second)) return it->second.folder;
    Drop(firstCluster);
  }
  auto folder = std::make_shared<FatDirectory>(m_volume, m_table);
  if (!folder->Load(firstCluster)) return nullptr;
  MakeRoom();
  Kept& kept = m_folders[firstCluster];
  kept.folder = folder;
  // On a shared cluster both folders leave the cache, yet the caller still gets this copy.
  if (!Note(firstCluster, &kept)) Drop(firstCluster);
  return folder;
}

bool FatFolderCache::Note(uint32_t firstCluster, Kept* kept) {
  m_bytes = m_bytes - kept->bytes + kept->folder->Bytes();
  kept->bytes = kept->folder->Bytes();
  const std::vector<uint32_t>& clusters = kept->folder->Clusters();
  // Resumes where the last call stopped: if a chain grew from 3 to 5 clusters, two are looked up.
  for (; kept->clustersNoted < clusters.size(); ++kept->clustersNoted) {
    const auto [owner, added] = m_owners.emplace(clusters[kept->clustersNoted], firstCluster);
    if (!added && owner->second != firstCluster) {
      Drop(owner->second);
      return false;
    }
  }
  return true;
}

void FatFolderCache::Drop(uint32_t firstCluster) {
  const auto it = m_folders.find(firstCluster);
  if (it == m_folders.end()) return;
  for (const uint32_t cluster : it->second.folder->Clusters()) {
    const auto owner = m_owners.find(cluster);
    // After a clash in Note, later clusters of this chain may belong to a third folder, whose
    // claims must stay.
    if (owner != m_owners.end() && owner->second == firstCluster) m_owners.erase(owner);
  }
  m_bytes -= it->second.bytes;
  m_folders.erase(it);
}

void FatFolderCache::Forget(std::span<const uint32_t> clusters) {
  for (const uint32_t cluster : clusters)
    if (const auto owner = m_owners.find(cluster); owner != m_owners.end()) Drop(owner->second);
}

void FatFolderCache::Clear() {
  m_folders.clear();
  m_owners.clear();
  m_bytes = 0;
}

// A folder that a request holds stays, so that no folder is ever read into
// two copies at once.
void FatFolderCache::MakeRoom() {
  if (m_bytes <= kMaxBytes) return;
  for (auto it = m_folders.begin(); it != m_folders.end();) {
    const auto next = std::next(it);
    // A count of 1 is the map's own reference; Drop invalidates it, hence next.
    if (it->second.folder.use_count() == 1) Drop(it->first);
    it = next;
  }
}

}  // namespace platform::host
