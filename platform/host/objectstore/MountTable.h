#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/host/objectstore/VolumeDriver.h"

namespace platform::host {

class ObjectStoreDriver;

// The name space of the device: the object store at "\" and further
// volumes (storage cards) mounted at a folder of the root. Every operation
// takes a device path and works as the file services of the device do;
// failures return false (or kInvalidFileAttributes, nullptr) and set the
// last error.
class MountTable {
 public:
  // The object store's size when the device description gives none.
  static constexpr uint64_t kDefaultObjectStoreSize = 32ull << 20;

  // Mounts the object store of a device folder (created when missing) with
  // its side table, where DeviceFolder places them. objectStoreSize
  // 0 means kDefaultObjectStoreSize. nullptr and a message when the side
  // table is malformed or the store folder cannot be used.
  [[nodiscard]] static std::unique_ptr<MountTable> Create(const std::string& deviceFolder, std::string* error,
                                                          uint64_t objectStoreSize = 0);

  explicit MountTable(std::unique_ptr<ObjectStoreDriver> objectStore);
  ~MountTable();

  // Mounts a volume at a folder of the root (such as "Storage Card"),
  // replacing a volume mounted under the same name.
  void Mount(const std::string& folderName, std::unique_ptr<VolumeDriver> driver);
  // The folder names of the mounted volumes, object store excluded.
  std::vector<std::string> MountNames() const;
  ObjectStoreDriver& ObjectStore() { return *m_objectStore; }

  // The driver that serves a device path and the path relative to the
  // driver's root ("" for its root). false with the last error when the
  // path is not a valid device path.
  [[nodiscard]] bool Resolve(std::string_view devicePath, VolumeDriver** driver, std::string* relativePath);

  // The host file or folder behind an existing device path of the object
  // store; false for other volumes (their files are not host files).
  [[nodiscard]] bool HostPath(std::string_view devicePath, std::string* hostPath);

  uint32_t GetAttributes(std::string_view path);
  [[nodiscard]] bool GetFileInfo(std::string_view path, FindData* data);
  [[nodiscard]] bool SetAttributes(std::string_view path, uint32_t attributes);
  [[nodiscard]] bool GetTimes(std::string_view path, FileTime* creation, FileTime* access, FileTime* write);
  [[nodiscard]] bool SetTimes(std::string_view path, const FileTime* creation, const FileTime* access,
                              const FileTime* write);
  [[nodiscard]] bool DeleteFile(std::string_view path);
  [[nodiscard]] bool CreateDirectory(std::string_view path);
  [[nodiscard]] bool RemoveDirectory(std::string_view path);
  // Within one volume a rename; across volumes files are copied and the
  // source deleted (folders cannot cross volumes).
  [[nodiscard]] bool MoveFile(std::string_view from, std::string_view to);
  [[nodiscard]] bool ReplaceFile(std::string_view from, std::string_view to);
  [[nodiscard]] bool GetDiskFreeSpace(std::string_view path, uint64_t* freeToCaller, uint64_t* totalBytes,
                                      uint64_t* totalFree);
  // Every entry of a folder; the root lists the mounted volumes too, as
  // folders with kAttrDirectory | kAttrTemporary.
  // detail: see FindDetail; null for every entry in full.
  [[nodiscard]] bool List(std::string_view folder, std::vector<FindData>* entries, const FindDetail* detail = nullptr);
  // The entries matching a pattern such as "\Windows\*.*" (see FindFile);
  // only those are looked at in full.
  [[nodiscard]] bool Find(std::string_view pattern, std::vector<FindData>* entries, const FindDetail* detail = nullptr);
  [[nodiscard]] std::unique_ptr<OpenFile> Open(std::string_view path, File::Access access,
                                               File::Disposition disposition);

  // Forgets what every driver read from its medium (soft reset).
  void DropCaches();

 private:
  struct Mounted {
    std::string name;
    std::unique_ptr<VolumeDriver> driver;
  };

  // Where a device path lies: its driver, the path below the driver's
  // root, and whether it names a mounted volume's folder itself.
  struct Target {
    VolumeDriver* driver = nullptr;
    std::string path;
    bool mountFolder = false;
  };
  [[nodiscard]] bool ResolveTarget(std::string_view devicePath, Target* target);
  // The target of the first count names of a path.
  void TargetOf(const std::vector<std::string>& names, size_t count, Target* target);
  [[nodiscard]] bool ListTarget(const Target& target, std::vector<FindData>* entries, const FindDetail* detail);
  // How the root lists a mounted volume.
  FindData MountEntry(const Mounted& mount) const;
  [[nodiscard]] bool CopyAcrossVolumes(VolumeDriver* fromDriver, const std::string& from, VolumeDriver* toDriver,
                                       const std::string& to);

  ObjectStoreDriver* m_objectStore;  // owned by m_mounts' first entry
  std::vector<Mounted> m_mounts;      // [0] is the object store at "\"
};

}  // namespace platform::host
