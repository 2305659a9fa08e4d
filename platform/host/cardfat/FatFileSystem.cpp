/*
 * Serves the files and folders of a FAT volume by path and through open-file objects. A path call
 * takes the mutex, resolves the path through cached folders to a parent directory and an entry,
 * makes its checks, and only then changes entries and the FAT. FAT changes gather in memory until
 * Finish flushes them or discards them by reading the table again. Handles to one file share a
 * node with its chain and size, and writes through it end by updating the directory entry. Cluster
 * claims are kept between deletes, so that a chain shared with another is refused before it is
 * freed.
 */
#include "platform/host/cardfat/FatFileSystem.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <fmt/format.h>

#include "platform/DevicePath.h"
#include "platform/ErrorCodes.h"
#include "platform/FatLayout.h"
#include "platform/FileAttributes.h"
#include "platform/LastError.h"

namespace platform::host {

namespace {

using namespace fat;
using namespace fatlayout;

// The size field of a directory entry has 32 bits, so a file ends at 4 GiB less one byte.
constexpr uint64_t kMaxFileSize = 0xFFFFFFFF;
// Identities of card files carry this bit, so that they never equal a host
// file's (device, inode) or a first cluster.
constexpr uint64_t kCardIdentity = 1ull << 63;
// A slot has to stay below 1048576, or it would run into the cluster number: folder cluster 3 and
// slot 5 give 3 * 1048576 + 5 = 3145733.
constexpr int kEntryPlaceShift = 20;  // folder cluster above, entry slot below
constexpr size_t kZeroChunk = 64 * 1024;
// The attribute bits a caller may change; the folder bit stays.
constexpr uint8_t kChangeableBits = dir::kAttrReadOnly | dir::kAttrHidden | dir::kAttrSystem | dir::kAttrArchive;
constexpr uint8_t kReportedBits = kChangeableBits | dir::kAttrDirectory;

// Returning false lets a check and its error stand in one expression, as in "condition ||
// Fail(code)".
bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

// Trailing dots and spaces are not part of a name.
std::string TrimName(const std::string& name) {
  // "save. ." becomes "save"; a name of nothing but dots and spaces becomes empty, which Locate
  // refuses.
  const size_t end = name.find_last_not_of(". ");
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

uint32_t AttributesOf(const FatDirEntry& entry) {
  const uint32_t bits = entry.Attributes() & kReportedBits;
  return bits == 0 ? uint32_t{kAttrNormal} : bits;
}

// Name, first cluster and size stay zero; FatDirectory::Add puts in the name, and CreateDirectory
// sets the cluster itself.
FatRawEntry NewEntryModel(uint8_t attributes) {
  FatDirEntry entry;
  const FatStamp now = StampNow();
  entry.SetAttributes(attributes);
  entry.SetCreated(now);
  entry.SetWritten(now);
  entry.SetAccessDate(now.date);
  return entry.raw;
}

// Rounds up: with clusters of 4096 bytes, sizes 0, 1, 4096 and 4097 need 0, 1, 1 and 2 clusters.
uint64_t ClustersFor(uint64_t size, uint32_t clusterBytes) { return (size + clusterBytes - 1) / clusterBytes; }

// Whether a folder is one of the folders from the root down to where it is
// named. A damaged entry can name a folder that holds it; entered, such a
// folder would hold itself again at every level and no walk would end.
[[nodiscard]] bool OnPath(const std::vector<uint32_t>& pathClusters, uint32_t cluster) {
  return std::find(pathClusters.begin(), pathClusters.end(), cluster) != pathClusters.end();
}

}  // namespace

// An open file: a position over the node it shares with other handles.
class FatFileSystem::FatFile : public OpenFile {
 public:
  FatFile(std::shared_ptr<Node> node, File::Access access) : m_node(std::move(node)), m_access(access) {}

  bool Read(void* buffer, size_t size, size_t* done) override {
    size_t count = 0;
    if (done) *done = 0;
    if (!Usable()) return false;
    if (!(m_access & File::kRead)) return Fail(kErrorAccessDenied);
    const bool ok = m_node->fs->ReadData(*m_node, m_position, static_cast<uint8_t*>(buffer), size, &count);
    // ReadData counts the pieces that arrived before an error, so the position and done move on
    // even when the call fails.
    m_position += count;
    if (done) *done = count;
    return ok;
  }

  bool Write(const void* buffer, size_t size, size_t* done) override {
    if (done) *done = 0;
    if (!Usable()) return false;
    if (!(m_access & File::kWrite)) return Fail(kErrorAccessDenied);
    // After a failure the position stays and done is 0, although part of the data may have reached
    // the card.
    if (!m_node->fs->WriteData(*m_node, m_position, static_cast<const uint8_t*>(buffer), size)) return false;
    m_position += size;
    if (done) *done = size;
    return true;
  }

  bool Seek(int64_t offset, File::SeekOrigin origin, uint64_t* position) override {
    if (!Usable()) return false;
    int64_t base = 0;
    switch (origin) {
      case File::kBegin: break;
      case File::kCurrent: base = static_cast<int64_t>(m_position); break;
      case File::kEnd: base = m_node->size; break;
      default: return Fail(kErrorInvalidParameter);
    }
    // Comparing with -base refuses a place before the start of the file: from base 100, offset
    // -100 leads to 0 and -101 fails. A place beyond the end is accepted, and the next write fills
    // the gap with zeros.
    if (offset < -base) return Fail(kErrorInvalidParameter);
    m_position = static_cast<uint64_t>(base + offset);
    if (position) *position = m_position;
    return true;
  }

  bool GetSize(uint64_t* size) override {
    if (!Usable()) return false;
    *size = m_node->size;
    return true;
  }

  bool SetEnd() override {
    if (!Usable()) return false;
    if (!(m_access & File::kWrite)) return Fail(kErrorAccessDenied);
    return m_node->fs->Resize(*m_node, m_position);
  }

  bool Flush() override { return Usable() && m_node->fs->Device().Flush(); }

  // The node is let go before the flush, so the handle is closed even when the flush fails, and a
  // second Close reports an invalid handle. The file system pointer is copied first because the
  // node may vanish with its last handle. A detached node has nothing left to flush and closes
  // with success.
  bool Close() override {
    if (!m_node) return Fail(kErrorInvalidHandle);
    FatFileSystem* fs = m_node->fs;
    m_node.reset();
    return !fs || !(m_access & File::kWrite) || fs->Device().Flush();
  }

 private:
  // A node loses its file system in DetachNodes, after which its handles can only be closed.
  bool Usable() const { return (m_node && m_node->fs) || Fail(kErrorInvalidHandle); }

  std::shared_ptr<Node> m_node;
  File::Access m_access;
  uint64_t m_position = 0;
};

// The table is built from the volume, and the folder cache from both, so the members have to be
// initialised in this order.
FatFileSystem::FatFileSystem(std::unique_ptr<FatVolume> volume)
    : m_volume(std::move(volume)), m_table(std::make_unique<FatTable>(*m_volume)), m_folders(*m_volume, *m_table) {
  // Each mount takes the next number, so equal cluster numbers on two cards, or on one card
  // mounted twice, do not yield equal identities.
  static std::atomic<uint64_t> mounts{0};
  m_volumeIdentity = kCardIdentity | ++mounts;
}

FatFileSystem::~FatFileSystem() { DetachNodes(); }

std::unique_ptr<FatFileSystem> FatFileSystem::Mount(std::unique_ptr<BlockDevice> device, uint32_t oemCodePage,
                                                    std::string* error) {
  std::unique_ptr<FatVolume> volume = FatVolume::Open(std::move(device), oemCodePage, error);
  if (!volume) return nullptr;
  std::unique_ptr<FatFileSystem> fs(new FatFileSystem(std::move(volume)));
  // The FAT is read before anyone gets the object, so a table that cannot be read makes the mount
  // fail rather than a later call.
  if (!fs->m_table->Load()) {
    if (error) *error = fmt::format("cannot read the FAT: {}", ErrorCodeText(LastErrorCode()));
    return nullptr;
  }
  return fs;
}

// Handles own their nodes and can outlive the file system or its view of the card. Clearing the
// pointer makes their next call fail with an invalid handle instead of using stale clusters or a
// destroyed object.
void FatFileSystem::DetachNodes() {
  for (auto& [key, weak] : m_nodes)
    if (auto node = weak.lock()) node->fs = nullptr;
  m_nodes.clear();
}

void FatFileSystem::DropCaches() {
  const std::lock_guard lock(m_mutex);
  DetachNodes();
  m_claims.reset();
  m_folders.Clear();
  std::string error;
  // Besides recording a failure, this clears an earlier one, but only when both the volume and its
  // FAT could be read.
  m_failed = !m_volume->Reload(&error) || !m_table->Load();
}

bool FatFileSystem::Ready() { return !m_failed || Fail(kErrorNotReady); }

// Cluster 0 stands for the fixed root of FAT12/16, the same meaning FatDirectory::Load gives it.
uint32_t FatFileSystem::RootCluster() const { return BootSector().fatType == 32 ? BootSector().rootCluster : 0; }

uint32_t FatFileSystem::ClusterOf(const FatDirEntry& entry) const { return entry.FirstCluster(BootSector().fatType); }

// By FAT convention ".." holds 0 for a parent that is the root, even on FAT32, where the root has
// a cluster of its own.
uint32_t FatFileSystem::ParentLinkOf(const FatDirectory& dir) const {
  return dir.FirstCluster() == RootCluster() ? 0 : dir.FirstCluster();
}

// Ends an operation that may have changed the FAT. The claims are dropped either way, since they
// no longer match. On failure the changes in memory are replaced by the table on the card;
// directory entries already written are not undone.
bool FatFileSystem::Finish(bool ok) {
  m_claims.reset();
  if (ok && m_table->Flush()) return true;
  // Kept aside because the reload below can set an error of its own, and the caller should learn
  // the first one.
  const uint32_t error = LastErrorCode();
  // A kept folder may have grown into clusters the FAT no longer gives it.
  m_folders.Clear();
  // A FAT that cannot be read again is no longer known: the card is not
  // ready until the next reset reads it.
  if (!m_table->Load()) m_failed = true;
  return Fail(error);
}

void FatFileSystem::FreeClusters(const std::vector<uint32_t>& clusters) {
  m_table->Free(clusters);
  // A freed cluster can be handed out again, so a cached folder that used it must not be found
  // under it later.
  m_folders.Forget(clusters);
}

// Enters every name but the last, each of which has to be a folder, and then looks for the last. A
// missing last name is still success, with entry left empty; the root gives itself as parent and
// no name. The entry is copied, so it survives a later parse of the parent. pathClusters lists the
// root and each folder entered, which callers use to detect loops.
bool FatFileSystem::Locate(const std::string& path, Location* out) {
  if (!Ready()) return false;
  std::vector<std::string> names;
  if (const uint32_t error = DevicePath::SplitNames(path, &names); error != kErrorSuccess) return Fail(error);
  for (std::string& name : names) {
    name = TrimName(name);
    if (name.empty()) return Fail(kErrorInvalidName);
  }
  uint32_t cluster = RootCluster();
  out->pathClusters.assign(1, cluster);
  out->root = names.empty();
  out->entry.reset();
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    const std::shared_ptr<FatDirectory> dir = m_folders.Get(cluster);
    if (!dir) return false;
    const FatDirEntry* entry = dir->Find(names[i]);
    if (!entry || !entry->IsDirectory()) return Fail(kErrorPathNotFound);
    cluster = ClusterOf(*entry);
    // On FAT12/16 a folder entry with cluster 0 would lead back to the fixed root.
    if (cluster == 0 || OnPath(out->pathClusters, cluster)) return Fail(kErrorInvalidData);
    out->pathClusters.push_back(cluster);
  }
  out->parent = m_folders.Get(cluster);
  if (!out->parent) return false;
  if (out->root) return true;
  out->name = names.back();
  if (const FatDirEntry* entry = out->parent->Find(out->name)) out->entry = *entry;
  return true;
}

bool FatFileSystem::LocateExisting(const std::string& path, Location* out) {
  if (!Locate(path, out)) return false;
  return out->root || out->entry || Fail(kErrorFileNotFound);
}

// Gives the clusters of an entry and refuses one whose chain cannot hold its size: 10000 bytes in
// clusters of 4096 need 3, so a chain of 2 fails. Reads rely on this when they index the chain by
// position. A longer chain is accepted. Without a first cluster, a folder or an empty file yields
// an empty chain.
bool FatFileSystem::ChainOf(const FatDirEntry& entry, std::vector<uint32_t>* chain) {
  const uint32_t first = ClusterOf(entry);
  chain->clear();
  if (first == 0) return entry.IsDirectory() || entry.Size() == 0 || Fail(kErrorInvalidData);
  if (!m_table->Chain(first, chain)) return false;
  if (!entry.IsDirectory() && chain->size() < ClustersFor(entry.Size(), m_volume->ClusterBytes()))
    return Fail(kErrorInvalidData);
  return true;
}

// Has to run before anything is changed, as it can still refuse the whole operation. The claims
// are built on first need, in a local, so a failed walk leaves none behind. An empty chain frees
// nothing and spares the walk.
bool FatFileSystem::CheckUnshared(const std::vector<uint32_t>& chain) {
  if (chain.empty()) return true;
  if (!m_claims) {
    FatClusterClaims claims;
    if (!claims.Build(*m_volume, *m_table, RootCluster())) return false;
    m_claims = std::move(claims);
  }
  return !m_claims->SharedWithOthers(chain) || Fail(kErrorDiskCorrupt);
}

bool FatFileSystem::FinishRemoval(const std::vector<uint32_t>& chain) {
  // Finish drops the claims, so they are set aside and put back without the removed chain, which
  // saves the next delete a walk of the whole card. Clearing the chain's counts is correct only
  // because CheckUnshared has found no other user of it. If the flush fails they stay dropped.
  std::optional<FatClusterClaims> claims = std::move(m_claims);
  if (!Finish(true)) return false;
  if (claims) {
    claims->Release(chain);
    m_claims = std::move(claims);
  }
  return true;
}

bool FatFileSystem::IsOpen(const FatDirectory& dir, const FatDirEntry& entry) {
  const auto it = m_nodes.find(NodeKey(dir.FirstCluster(), entry.slot));
  // The map holds weak pointers, so a record can remain after the last handle has closed; only a
  // living node counts as open.
  return it != m_nodes.end() && !it->second.expired();
}

FindData FatFileSystem::FindDataOf(const FatDirectory& dir, const FatDirEntry& entry) const {
  FindData data;
  data.dwFileAttributes = AttributesOf(entry);
  data.ftCreationTime = StampToFileTime(entry.Created());
  data.ftLastAccessTime = StampToFileTime({entry.AccessDate(), 0, 0});
  data.ftLastWriteTime = StampToFileTime(entry.Written());
  data.qwFileSize = entry.IsDirectory() ? 0 : entry.Size();
  // A folder is its cluster chain, whatever entries name it.
  data.dwOID = entry.IsDirectory() ? ClusterOf(entry) : 0;
  // A file is its chain; one without clusters is its entry.
  const uint64_t place = (uint64_t{dir.FirstCluster()} << kEntryPlaceShift) | entry.slot;
  // The identity of an empty file comes from its folder and slot, so it changes when the file gets
  // its first cluster.
  data.identity = {m_volumeIdentity, ClusterOf(entry) != 0 ? ClusterOf(entry) : kCardIdentity | place};
  data.strFileName = dir.NameOf(entry);
  return data;
}

bool FatFileSystem::GetFileInfo(const std::string& path, FindData* data) {
  const std::lock_guard lock(m_mutex);
  Location where;
  if (!LocateExisting(path, &where)) return false;
  if (where.root) {
    *data = FindData();
    // The root has no directory entry of its own, so its times and name keep their defaults.
    data->dwFileAttributes = kAttrDirectory;
    data->dwOID = RootCluster();
    data->identity = {m_volumeIdentity, kCardIdentity};
  } else {
    *data = FindDataOf(*where.parent, *where.entry);
  }
  return true;
}

uint32_t FatFileSystem::GetAttributes(const std::string& path) {
  const std::lock_guard lock(m_mutex);
  Location where;
  if (!LocateExisting(path, &where)) return kInvalidFileAttributes;
  return where.root ? uint32_t{kAttrDirectory} : AttributesOf(*where.entry);
}

bool FatFileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  const std::lock_guard lock(m_mutex);
  Location where;
  if (!LocateExisting(path, &where)) return false;
  if (where.root) return Fail(kErrorAccessDenied);
  FatDirEntry entry = *where.entry;
  // Requested bits outside the changeable ones are dropped without an error, and the entry's other
  // bits, the folder bit among them, are kept.
  entry.SetAttributes(static_cast<uint8_t>((entry.Attributes() & ~kChangeableBits) | (attributes & kChangeableBits)));
  return where.parent->Rewrite(entry);
}

bool FatFileSystem::GetTimes(const std::string& path, FileTime* creation, FileTime* access, FileTime* write) {
  const std::lock_guard lock(m_mutex);
  Location where;
  if (!LocateExisting(path, &where)) return false;
  // The root has no entry, so one filled with zeros takes its place and its stamps are converted
  // like any others.
  const FatDirEntry entry = where.root ? FatDirEntry() : *where.entry;
  if (creation) *creation = StampToFileTime(entry.Created());
  if (access) *access = StampToFileTime({entry.AccessDate(), 0, 0});
  if (write) *write = StampToFileTime(entry.Written());
  return true;
}

bool FatFileSystem::SetTimes(const std::string& path, const FileTime* creation, const FileTime* access,
                             const FileTime* write) {
  const std::lock_guard lock(m_mutex);
  FatStamp created, accessed, written;
  // Every time given is converted before the path is looked up, so one that FAT cannot express
  // leaves the entry untouched. Of the access time only the date is stored.
  if ((creation && !FileTimeToStamp(*creation, &created)) || (access && !FileTimeToStamp(*access, &accessed)) ||
      (write && !FileTimeToStamp(*write, &written)))
    return Fail(kErrorInvalidParameter);
  Location where;
  if (!LocateExisting(path, &where)) return false;
  if (where.root || (where.entry->Attributes() & dir::kAttrReadOnly)) return Fail(kErrorAccessDenied);
  FatDirEntry entry = *where.entry;
  if (creation) entry.SetCreated(created);
  if (access) entry.SetAccessDate(accessed.date);
  if (write) entry.SetWritten(written);
  return where.parent->Rewrite(entry);
}

bool FatFileSystem::DeleteFile(const std::string& path) {
  const std::lock_guard lock(m_mutex);
  Location where;
  if (!LocateExisting(path, &where)) return false;
  if (where.root || where.entry->IsDirectory() || (where.entry->Attributes() & dir::kAttrReadOnly))
    return Fail(kErrorAccessDenied);
  if (IsOpen(*where.parent, *where.entry)) return Fail(kErrorSharingViolation);
  std::vector<uint32_t> chain;
  if (!ChainOf(*where.entry, &chain) || !CheckUnshared(chain)) return false;
  // The entry goes before its clusters are freed: a stop in between loses some clusters, but
  // leaves no entry naming clusters that may be given to another file.
  if (!where.parent->Remove(*where.entry)) return Finish(false);
  FreeClusters(chain);
  return FinishRemoval(chain);
}

bool FatFileSystem::CreateDirectory(const std::string& path) {
  const std::lock_guard lock(m_mutex);
  Location where;
  if (!Locate(path, &where)) return false;
  if (where.root || where.entry) return Fail(kErrorAlreadyExists);
  uint32_t cluster = 0;
  // A previous cluster of 0 starts a new chain instead of extending one.
  if (!m_table->Allocate(0, &cluster)) return Finish(false);
  FatDirEntry model;
  model.raw = NewEntryModel(dir::kAttrDirectory);
  model.SetFirstCluster(cluster);
  std::vector<uint8_t> contents(m_volume->ClusterBytes(), 0);
  FatDirectory::WriteDotEntries(contents.data(), model.raw, cluster, ParentLinkOf(*where.parent));
  // The folder's contents and its FAT link reach the card before the parent names it, so an
  // interrupted call can leave a lost cluster but no entry that points at unprepared data.
  if (!m_volume->WriteClusterSectors(cluster, 0, BootSector().sectorsPerCluster, contents.data()) ||
      !m_table->Flush())
    return Finish(false);
  FatDirEntry added;
  if (!where.parent->Add(where.name, model.raw, nullptr, &added)) {
    FreeClusters({cluster});
    const uint32_t error = LastErrorCode();
    // The folder's error is the one to tell; a cluster the FAT could not
    // give back is lost, which a disk check finds.
    (void)m_table->Flush();
    return Fail(error);
  }
  // The parent may have grown in Add, which changed the FAT after the flush above.
  return Finish(true);
}

bool FatFileSystem::RemoveDirectory(const std::string& path) {
  const std::lock_guard lock(m_mutex);
  Location where;
  if (!LocateExisting(path, &where)) return false;
  if (where.root || !where.entry->IsDirectory() || (where.entry->Attributes() & dir::kAttrReadOnly))
    return Fail(kErrorAccessDenied);
  // Asked for cluster 0, the folder cache would yield the root of a FAT12/16 card instead of this
  // folder.
  if (ClusterOf(*where.entry) == 0) return Fail(kErrorInvalidData);
  const std::shared_ptr<FatDirectory> folder = m_folders.Get(ClusterOf(*where.entry));
  if (!folder) return false;
  // The list leaves out ".", ".." and a volume label, so a folder with nothing else counts as
  // empty.
  if (!folder->Entries().empty()) return Fail(kErrorDirNotEmpty);
  std::vector<uint32_t> chain;
  if (!ChainOf(*where.entry, &chain) || !CheckUnshared(chain)) return false;
  if (!where.parent->Remove(*where.entry)) return Finish(false);
  FreeClusters(chain);
  return FinishRemoval(chain);
}

bool FatFileSystem::MoveFile(const std::string& from, const std::string& to) {
  const std::lock_guard lock(m_mutex);
  Location source;
  if (!LocateExisting(from, &source)) return false;
  if (source.root) return Fail(kErrorAccessDenied);
  if (IsOpen(*source.parent, *source.entry)) return Fail(kErrorSharingViolation);
  Location target;
  if (!Locate(to, &target)) return false;
  const bool sameFolder = target.parent->FirstCluster() == source.parent->FirstCluster();
  // Search ignores case, so a rename from "save" to "SAVE" finds the source itself as target; that
  // is allowed, while any other existing entry is not.
  if (target.root || (target.entry && !(sameFolder && target.entry->slot == source.entry->slot)))
    return Fail(kErrorAlreadyExists);
  const bool folder = source.entry->IsDirectory();
  const uint32_t cluster = ClusterOf(*source.entry);
  // A folder cannot move into itself or below itself.
  if (folder && OnPath(target.pathClusters, cluster)) return Fail(kErrorAccessDenied);

  // The new entry is written before the old one goes, so an interrupted
  // move leaves two names rather than none.
  FatDirectory& destination = sameFolder ? *source.parent : *target.parent;
  FatDirEntry added;
  // The old raw entry is the model, so clusters, size, times and attributes carry over. Within one
  // folder the source is ignored in the check for a free short name, because it is about to go.
  if (!destination.Add(target.name, source.entry->raw, sameFolder ? &*source.entry : nullptr, &added))
    return Finish(false);
  if (folder && !sameFolder && cluster != 0) {
    // The moved folder's ".." still names the old parent. A rename in place keeps its parent, and
    // a folder without clusters has no such entry.
    const std::shared_ptr<FatDirectory> moved = m_folders.Get(cluster);
    if (!moved || !moved->SetParentLink(ParentLinkOf(*target.parent))) return Finish(false);
  }
  // Only the old entry is removed; the clusters now belong to the new one and must not be freed.
  if (!source.parent->Remove(*source.entry)) return Finish(false);
  return Finish(true);
}

bool FatFileSystem::ReplaceFile(const std::string& from, const std::string& to) {
  const std::lock_guard lock(m_mutex);
  Location source;
  if (!LocateExisting(from, &source)) return false;
  if (source.root || source.entry->IsDirectory()) return Fail(kErrorAccessDenied);
  if (IsOpen(*source.parent, *source.entry)) return Fail(kErrorSharingViolation);
  Location target;
  if (!Locate(to, &target)) return false;
  // MoveFile locks the mutex again on the same thread, so the mutex has to allow nested locking.
  if (!target.root && !target.entry) return MoveFile(from, to);
  if (target.root || target.entry->IsDirectory() || (target.entry->Attributes() & dir::kAttrReadOnly))
    return Fail(kErrorAccessDenied);
  const bool sameFolder = target.parent->FirstCluster() == source.parent->FirstCluster();
  // Both paths name one entry, so there is nothing to replace, and going on would free the file's
  // own clusters.
  if (sameFolder && target.entry->slot == source.entry->slot) return true;
  if (IsOpen(*target.parent, *target.entry)) return Fail(kErrorSharingViolation);
  std::vector<uint32_t> oldChain;
  if (!ChainOf(*target.entry, &oldChain) || !CheckUnshared(oldChain)) return false;

  // The target's entry takes every field but its name from the new file's
  // entry, in one sector write. Before it, the new file's entry goes: an
  // interrupted replace leaves the old file whole and the new clusters
  // lost, or the new file whole and the old clusters lost.
  FatDirEntry replaced = *target.entry;
  // The copy starts right after the name field, so the target's short name stays and its long-name
  // slots still match by checksum.
  std::copy(source.entry->raw.begin() + dir::kAttributes, source.entry->raw.end(),
            replaced.raw.begin() + dir::kAttributes);
  // The case flags lie in the copied range but describe how the target's own short name is shown.
  replaced.raw[dir::kCaseFlags] = target.entry->raw[dir::kCaseFlags];
  FatDirectory& targetFolder = sameFolder ? *source.parent : *target.parent;
  // Remove leaves every slot in its place, so the target's slot is still right when both files
  // share a folder.
  if (!source.parent->Remove(*source.entry) || !targetFolder.Rewrite(replaced)) return Finish(false);
  FreeClusters(oldChain);
  return Finish(true) && Device().Flush();
}

// A card's directory entries hold everything, so every entry comes in full.
bool FatFileSystem::List(const std::string& folder, std::vector<FindData>* entries, const FindDetail*) {
  const std::lock_guard lock(m_mutex);
  entries->clear();
  Location where;
  if (!LocateExisting(folder, &where)) return false;
  std::shared_ptr<FatDirectory> listed = where.parent;
  if (!where.root) {
    if (!where.entry->IsDirectory()) return Fail(kErrorPathNotFound);
    const uint32_t cluster = ClusterOf(*where.entry);
    // Locate has checked the folders above but not the last name, so the test for a loop is
    // repeated for the folder to be listed.
    if (cluster == 0 || OnPath(where.pathClusters, cluster)) return Fail(kErrorInvalidData);
    listed = m_folders.Get(cluster);
    if (!listed) return false;
  }
  entries->reserve(listed->Entries().size());
  for (const FatDirEntry& entry : listed->Entries()) entries->push_back(FindDataOf(*listed, entry));
  return true;
}

bool FatFileSystem::GetFreeSpace(uint64_t* totalBytes, uint64_t* freeBytes) {
  const std::lock_guard lock(m_mutex);
  if (!Ready()) return false;
  const uint64_t clusterBytes = m_volume->ClusterBytes();
  // Widened before multiplying: 200000 clusters of 32768 bytes make 6553600000, more than 32 bits
  // can hold.
  if (totalBytes) *totalBytes = uint64_t{BootSector().clusterCount} * clusterBytes;
  if (freeBytes) *freeBytes = uint64_t{m_table->FreeCount()} * clusterBytes;
  return true;
}

std::unique_ptr<OpenFile> FatFileSystem::Open(const std::string& path, File::Access access,
                                              File::Disposition disposition) {
  const std::lock_guard lock(m_mutex);
  if (access < File::kRead || access > File::kReadWrite || disposition < File::kCreateNew ||
      disposition > File::kTruncateExisting) {
    Fail(kErrorInvalidParameter);
    return nullptr;
  }
  const bool write = access & File::kWrite;
  Location where;
  if (!Locate(path, &where)) return nullptr;
  if (where.root || (where.entry && where.entry->IsDirectory())) {
    Fail(kErrorAccessDenied);
    return nullptr;
  }
  const bool exists = where.entry.has_value();
  uint32_t refusal = kErrorSuccess;
  if (disposition == File::kCreateNew && exists) refusal = kErrorFileExists;
  if ((disposition == File::kOpenExisting || disposition == File::kTruncateExisting) && !exists)
    refusal = kErrorFileNotFound;
  if (disposition == File::kTruncateExisting && exists && !write) refusal = kErrorInvalidParameter;
  if (refusal != kErrorSuccess) {
    Fail(refusal);
    return nullptr;
  }
  // Emptying a file counts as a change even when the caller asked only for reading, so the checks
  // below also cover it.
  const bool truncate = exists && (disposition == File::kCreateAlways || disposition == File::kTruncateExisting);
  if ((write || truncate || !exists) && Device().ReadOnly()) {
    Fail(kErrorAccessDenied);
    return nullptr;
  }
  if (exists && (write || truncate) && (where.entry->Attributes() & dir::kAttrReadOnly)) {
    Fail(kErrorAccessDenied);
    return nullptr;
  }
  if (!exists) {
    FatDirEntry added;
    // Adding the entry can extend the folder, so Finish flushes the FAT on success and reads it
    // back on failure. The new file has no clusters yet.
    if (!Finish(where.parent->Add(where.name, NewEntryModel(dir::kAttrArchive), nullptr, &added))) return nullptr;
    where.entry = added;
  }
  std::shared_ptr<Node> node = NodeFor(*where.parent, *where.entry);
  // Truncation goes through the shared node, so handles already open on the file see the new size
  // too.
  if (!node || (truncate && !Resize(*node, 0))) return nullptr;
  const bool always = disposition == File::kCreateAlways || disposition == File::kOpenAlways;
  // The last error is set on success too: with the two "always" dispositions it tells the caller
  // whether the file was there before.
  SetLastErrorCode(always && exists ? kErrorAlreadyExists : kErrorSuccess);
  return std::make_unique<FatFile>(std::move(node), access);
}

// Hands out one node per entry, so all handles agree on chain and size. The key stays right while
// a file is open: delete, move and replace refuse open files, other removals move no slots, and a
// folder that is itself moved keeps its first cluster.
std::shared_ptr<FatFileSystem::Node> FatFileSystem::NodeFor(const FatDirectory& dir, const FatDirEntry& entry) {
  const NodeKey key(dir.FirstCluster(), entry.slot);
  if (auto existing = m_nodes[key].lock()) return existing;
  auto node = std::make_shared<Node>();
  if (!ChainOf(entry, &node->chain)) return nullptr;
  node->fs = this;
  node->folder = key.first;
  node->slot = key.second;
  node->size = entry.Size();
  m_nodes[key] = node;
  return node;
}

bool FatFileSystem::ReadData(Node& node, uint64_t position, uint8_t* out, size_t size, size_t* done) {
  const std::lock_guard lock(m_mutex);
  *done = 0;
  // Reading at or beyond the end is success with 0 bytes; a read that crosses the end is cut to
  // what is there.
  if (position >= node.size) return true;
  size = static_cast<size_t>(std::min<uint64_t>(size, node.size - position));
  const uint32_t clusterBytes = m_volume->ClusterBytes();
  const uint32_t sectorSize = m_volume->SectorSize();
  std::vector<uint8_t> buffer(clusterBytes);
  while (*done < size) {
    const uint64_t at = position + *done;
    const uint32_t within = static_cast<uint32_t>(at % clusterBytes);
    // One pass handles at most one cluster. With clusters of 4096 and sectors of 512 bytes, 4000
    // bytes from position 5000 begin at byte 904 of the second cluster: the first pass reads
    // sectors 1 to 7 and copies 3192 bytes from offset 392 of the buffer, and the second takes the
    // other 808 from the next cluster.
    const size_t count = std::min<size_t>(size - *done, clusterBytes - within);
    const uint32_t firstSector = within / sectorSize;
    const uint32_t lastSector = static_cast<uint32_t>((within + count - 1) / sectorSize);
    if (!m_volume->ReadClusterSectors(node.chain[at / clusterBytes], firstSector, lastSector - firstSector + 1,
                                      buffer.data()))
      return false;
    std::memcpy(out + *done, buffer.data() + (within - firstSector * sectorSize), count);
    *done += count;
  }
  return true;
}

// Extends the chain one cluster at a time, each linked to the one before. If the card fills up
// midway, the clusters already added stay in node.chain, and the caller has to cut it back.
bool FatFileSystem::Reserve(Node& node, uint64_t size) {
  const uint64_t needed = ClustersFor(size, m_volume->ClusterBytes());
  while (node.chain.size() < needed) {
    uint32_t cluster = 0;
    if (!m_table->Allocate(node.chain.empty() ? 0 : node.chain.back(), &cluster)) return false;
    node.chain.push_back(cluster);
  }
  return true;
}

bool FatFileSystem::WriteData(Node& node, uint64_t position, const uint8_t* data, size_t size) {
  const std::lock_guard lock(m_mutex);
  if (size == 0) return true;
  if (position + size > kMaxFileSize) return Fail(kErrorDiskFull);
  // Writing at 300 into a file of 100 bytes first fills bytes 100 to 299 with zeros, so old
  // contents of the clusters never show up in the file.
  if (position > node.size && !WriteZeros(node, node.size, position)) return false;
  const size_t chainBefore = node.chain.size();
  if (!Reserve(node, position + size)) {
    node.chain.resize(chainBefore);
    return Finish(false);
  }
  const uint32_t clusterBytes = m_volume->ClusterBytes();
  const uint32_t sectorSize = m_volume->SectorSize();
  std::vector<uint8_t> buffer(clusterBytes);
  for (size_t done = 0; done < size;) {
    const uint64_t at = position + done;
    const uint32_t within = static_cast<uint32_t>(at % clusterBytes);
    const size_t count = std::min<size_t>(size - done, clusterBytes - within);
    const uint32_t cluster = node.chain[at / clusterBytes];
    // On a damaged card a file's clusters can be a folder's too.
    if (at / clusterBytes < chainBefore) m_folders.Forget({&cluster, 1});
    const uint32_t firstSector = within / sectorSize;
    const uint32_t sectors = static_cast<uint32_t>((within + count - 1) / sectorSize) - firstSector + 1;
    const uint32_t offset = within - firstSector * sectorSize;
    // Partly covered sectors keep the bytes around the written range.
    const bool partial = offset != 0 || count != size_t{sectors} * sectorSize;
    // Only whole sectors can be written, so a partly covered range is read first; a range that
    // fills its sectors skips the read.
    bool ok = !partial || m_volume->ReadClusterSectors(cluster, firstSector, sectors, buffer.data());
    if (ok) {
      std::memcpy(buffer.data() + offset, data + done, count);
      ok = m_volume->WriteClusterSectors(cluster, firstSector, sectors, buffer.data());
    }
    if (!ok) {
      // Finish reads the FAT back without the new links, so the node has to forget those clusters
      // as well.
      node.chain.resize(chainBefore);
      return Finish(false);
    }
    done += count;
  }
  // Data first, then the FAT, then the entry: a stop before the last step leaves the entry with
  // its old size, which the chain still covers.
  if (!Finish(true)) {
    node.chain.resize(chainBefore);
    return false;
  }
  // Overwriting inside the file must not shorten it, so the larger of the old and new end counts.
  node.size = static_cast<uint32_t>(std::max<uint64_t>(node.size, position + size));
  return UpdateEntry(node, true);
}

// Each piece is a complete WriteData call that starts at the current end, so no call sees a gap to
// fill. The size grows with every piece, and a failure midway leaves the file longer than before.
bool FatFileSystem::WriteZeros(Node& node, uint64_t from, uint64_t to) {
  const std::vector<uint8_t> zeros(kZeroChunk, 0);
  for (uint64_t at = from; at < to;) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(to - at, zeros.size()));
    if (!WriteData(node, at, zeros.data(), count)) return false;
    at += count;
  }
  return true;
}

bool FatFileSystem::Resize(Node& node, uint64_t size) {
  const std::lock_guard lock(m_mutex);
  if (size > kMaxFileSize) return Fail(kErrorDiskFull);
  if (size >= node.size) return size == node.size ? UpdateEntry(node, true) : WriteZeros(node, node.size, size);
  // Going from 10000 to 5000 bytes with clusters of 4096 keeps 2 of 3. keep cannot exceed the
  // chain, since the new size is below the old one and the chain covers that.
  const size_t keep = static_cast<size_t>(ClustersFor(size, m_volume->ClusterBytes()));
  // When no cluster is given up, the check and its possible walk of the card are skipped.
  if (keep < node.chain.size() && !CheckUnshared(node.chain)) return false;
  const std::vector<uint32_t> freed(node.chain.begin() + static_cast<std::ptrdiff_t>(keep), node.chain.end());
  node.chain.resize(keep);
  node.size = static_cast<uint32_t>(size);
  // The entry lets go of the clusters before they are freed.
  if (!UpdateEntry(node, true)) return false;
  // Without this the last kept cluster would still link to a freed one. With nothing kept there is
  // no end to mark, and the entry already names cluster 0.
  if (keep > 0) m_table->EndChainAt(node.chain.back());
  FreeClusters(freed);
  return Finish(true);
}

// Carries the node's first cluster and size into the directory. It starts from the entry as it
// stands in the folder now, so attributes or times set by path since the file was opened are not
// lost, except for those this call stamps anew.
bool FatFileSystem::UpdateEntry(const Node& node, bool written) {
  const std::shared_ptr<FatDirectory> folder = m_folders.Get(node.folder);
  if (!folder) return false;
  const FatDirEntry* kept = folder->EntryAt(node.slot);
  if (!kept) return Fail(kErrorInvalidData);
  FatDirEntry entry = *kept;
  entry.SetFirstCluster(node.chain.empty() ? 0 : node.chain.front());
  entry.SetSize(node.size);
  if (written) {
    const FatStamp now = StampNow();
    entry.SetWritten(now);
    entry.SetAccessDate(now.date);
    entry.SetAttributes(entry.Attributes() | dir::kAttrArchive);
  }
  return folder->Rewrite(entry);
}

}  // namespace platform::host
