#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/blockdevice/BlockDevice.h"
#include "platform/host/cardfat/FatClusterClaims.h"
#include "platform/host/cardfat/FatDirectory.h"
#include "platform/host/cardfat/FatFolderCache.h"
#include "platform/host/cardfat/FatTable.h"
#include "platform/host/cardfat/FatVolume.h"
#include "platform/host/objectstore/VolumeDriver.h"

namespace platform::host {

// The host layer's own FAT12/16/32 file-system driver, serving a storage
// card's folder from its block device. Long names are read and written
// with their generated short names; names compare without regard to ASCII
// case. Every chain and directory walk is bounded by the volume's cluster
// count: damaged links fail with kErrorInvalidData instead of looping or
// leaving the volume. A change is written in the order data, FAT, entry
// (an interrupted run leaves lost clusters, never a file that points at
// free ones). No cluster that another entry's chain also uses is ever
// freed: deleting, replacing or shortening a file of a cross-linked card
// fails with kErrorDiskCorrupt and changes nothing, as the card needs a
// disk check. The FAT and the folders read are kept (FatFolderCache), so
// that finding a path costs no reads; what is changed beside the driver
// (the FAT engine moving chains through the raw device) shows after
// DropCaches (a soft reset). Calls from several threads are serialised.
class FatFileSystem : public VolumeDriver {
 public:
  // Mounts the FAT volume at the start of the device, its short names read
  // in oemCodePage; nullptr with a message (and nothing written) when it is
  // not a usable FAT volume.
  [[nodiscard]] static std::unique_ptr<FatFileSystem> Mount(std::unique_ptr<BlockDevice> device, uint32_t oemCodePage,
                                                            std::string* error);
  ~FatFileSystem() override;

  const FatBootSector& BootSector() const { return m_volume->Boot(); }
  BlockDevice& Device() { return m_volume->Device(); }

  uint32_t GetAttributes(const std::string& path) override;
  [[nodiscard]] bool GetFileInfo(const std::string& path, FindData* data) override;
  [[nodiscard]] bool SetAttributes(const std::string& path, uint32_t attributes) override;
  [[nodiscard]] bool GetTimes(const std::string& path, FileTime* creation, FileTime* access, FileTime* write) override;
  [[nodiscard]] bool SetTimes(const std::string& path, const FileTime* creation, const FileTime* access,
                              const FileTime* write) override;
  [[nodiscard]] bool DeleteFile(const std::string& path) override;
  [[nodiscard]] bool CreateDirectory(const std::string& path) override;
  [[nodiscard]] bool RemoveDirectory(const std::string& path) override;
  [[nodiscard]] bool MoveFile(const std::string& from, const std::string& to) override;
  [[nodiscard]] bool ReplaceFile(const std::string& from, const std::string& to) override;
  [[nodiscard]] bool List(const std::string& folder, std::vector<FindData>* entries, const FindDetail* detail) override;
  [[nodiscard]] std::unique_ptr<OpenFile> Open(const std::string& path, File::Access access,
                                               File::Disposition disposition) override;
  [[nodiscard]] bool GetFreeSpace(uint64_t* totalBytes, uint64_t* freeBytes) override;
  // Reads the boot sector and the FAT again; open files become invalid.
  void DropCaches() override;

 private:
  class FatFile;
  // What the open handles of one file share.
  struct Node {
    FatFileSystem* fs = nullptr;  // none once the driver forgot its state
    uint32_t folder = 0;          // the first cluster of the folder holding the entry
    size_t slot = 0;              // the short entry's slot in it
    uint32_t size = 0;
    std::vector<uint32_t> chain;
  };
  using NodeKey = std::pair<uint32_t, size_t>;  // folder, slot

  // Where a path lies: its parent directory and its entry, if it exists.
  struct Location {
    bool root = false;
    std::shared_ptr<FatDirectory> parent;
    std::optional<FatDirEntry> entry;
    std::string name;                   // the last name as given
    std::vector<uint32_t> pathClusters;  // the directories from the root to the parent
  };

  explicit FatFileSystem(std::unique_ptr<FatVolume> volume);

  bool Ready();
  FindData FindDataOf(const FatDirectory& dir, const FatDirEntry& entry) const;
  [[nodiscard]] bool Locate(const std::string& path, Location* out);
  [[nodiscard]] bool LocateExisting(const std::string& path, Location* out);
  uint32_t RootCluster() const;
  uint32_t ClusterOf(const FatDirEntry& entry) const;
  // The ".." link a child of this directory holds (0 for the root).
  uint32_t ParentLinkOf(const FatDirectory& dir) const;
  // Flushes the FAT after a successful change; after a failed one forgets
  // the unwritten FAT changes and the kept folders. Keeps the failure's error.
  [[nodiscard]] bool Finish(bool ok);
  // Frees clusters in the FAT; no kept folder holds them any more.
  void FreeClusters(const std::vector<uint32_t>& clusters);
  [[nodiscard]] bool ChainOf(const FatDirEntry& entry, std::vector<uint32_t>* chain);
  // Fails with kErrorDiskCorrupt when a cluster of an entry's chain is
  // another chain's too, so that freeing the chain would free it.
  [[nodiscard]] bool CheckUnshared(const std::vector<uint32_t>& chain);
  // Finish for a change that removed the entry whose chain was freed: the
  // claims stay known without another walk of the card.
  [[nodiscard]] bool FinishRemoval(const std::vector<uint32_t>& chain);
  bool IsOpen(const FatDirectory& dir, const FatDirEntry& entry);
  void DetachNodes();

  std::shared_ptr<Node> NodeFor(const FatDirectory& dir, const FatDirEntry& entry);
  [[nodiscard]] bool ReadData(Node& node, uint64_t position, uint8_t* out, size_t size, size_t* done);
  [[nodiscard]] bool WriteData(Node& node, uint64_t position, const uint8_t* data, size_t size);
  [[nodiscard]] bool WriteZeros(Node& node, uint64_t from, uint64_t to);
  [[nodiscard]] bool Resize(Node& node, uint64_t size);
  [[nodiscard]] bool Reserve(Node& node, uint64_t size);
  // Writes the node's size and first cluster to its entry; a written
  // file also gets its write time, access date and archive bit.
  [[nodiscard]] bool UpdateEntry(const Node& node, bool written);

  std::unique_ptr<FatVolume> m_volume;
  std::unique_ptr<FatTable> m_table;
  FatFolderCache m_folders;
  std::map<NodeKey, std::weak_ptr<Node>> m_nodes;
  // Built on the first delete, dropped by every other change (Finish).
  std::optional<FatClusterClaims> m_claims;
  // Tells this mount's files from those of every other volume.
  uint64_t m_volumeIdentity;
  bool m_failed = false;  // the medium changed into something unusable
  // The device's worker threads use the card folder beside the interface thread.
  std::recursive_mutex m_mutex;
};

}  // namespace platform::host
