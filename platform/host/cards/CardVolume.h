#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host/objectstore/VolumeDriver.h"

namespace platform::host {

// The folder of a storage card in the device's name space. It serves the
// card's file system while the card holds one; a card without one (blank,
// damaged, erased) keeps its folder, so that its volume driver can format
// the card, but every file request fails with kErrorNotReady until a file
// system is attached.
class CardVolume : public VolumeDriver {
 public:
  // fileSystem may be nullptr: the card holds none.
  explicit CardVolume(std::unique_ptr<VolumeDriver> fileSystem);
  ~CardVolume() override;

  bool HasFileSystem() const { return m_fileSystem != nullptr; }
  // Ends the file system (it writes back what it holds); the folder stays.
  void Detach();
  void Attach(std::unique_ptr<VolumeDriver> fileSystem);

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
  void DropCaches() override;

 private:
  // The file system, or nullptr (and kErrorNotReady) when the card has none.
  VolumeDriver* FileSystem();

  std::unique_ptr<VolumeDriver> m_fileSystem;
};

}  // namespace platform::host
