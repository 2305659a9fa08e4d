#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace platform::host {

// An open file of a volume driver.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  [[nodiscard]] virtual bool Read(void* buffer, size_t size, size_t* done) = 0;
  [[nodiscard]] virtual bool Write(const void* buffer, size_t size, size_t* done) = 0;
  [[nodiscard]] virtual bool Seek(int64_t offset, File::SeekOrigin origin, uint64_t* position) = 0;
  [[nodiscard]] virtual bool GetSize(uint64_t* size) = 0;
  [[nodiscard]] virtual bool SetEnd() = 0;
  [[nodiscard]] virtual bool Flush() = 0;
  [[nodiscard]] virtual bool Close() = 0;
};

// A file system mounted in the device's name space: the object store at
// "\" or a storage card at "\Storage Card". Paths given to a driver are
// relative to its root, backslash-separated, without a leading backslash;
// "" is the root. Failures return false (or kInvalidFileAttributes,
// nullptr) and set the last error.
class VolumeDriver {
 public:
  virtual ~VolumeDriver() = default;

  virtual uint32_t GetAttributes(const std::string& path) = 0;
  // The listing data of one entry, found by its name alone ("" gives the
  // root as a folder without a name).
  [[nodiscard]] virtual bool GetFileInfo(const std::string& path, FindData* data) = 0;
  [[nodiscard]] virtual bool SetAttributes(const std::string& path, uint32_t attributes) = 0;
  [[nodiscard]] virtual bool GetTimes(const std::string& path, FileTime* creation, FileTime* access,
                                      FileTime* write) = 0;
  [[nodiscard]] virtual bool SetTimes(const std::string& path, const FileTime* creation, const FileTime* access,
                                      const FileTime* write) = 0;
  [[nodiscard]] virtual bool DeleteFile(const std::string& path) = 0;
  [[nodiscard]] virtual bool CreateDirectory(const std::string& path) = 0;
  [[nodiscard]] virtual bool RemoveDirectory(const std::string& path) = 0;
  [[nodiscard]] virtual bool MoveFile(const std::string& from, const std::string& to) = 0;
  // FileSystem::ReplaceFile within the volume.
  [[nodiscard]] virtual bool ReplaceFile(const std::string& from, const std::string& to) = 0;
  // Every entry of a folder except "." and "..", in the driver's order; in
  // full where detail wants them or is null, the others perhaps brief (see
  // FindDetail).
  [[nodiscard]] virtual bool List(const std::string& folder, std::vector<FindData>* entries,
                                  const FindDetail* detail) = 0;
  [[nodiscard]] virtual std::unique_ptr<OpenFile> Open(const std::string& path, File::Access access,
                                                       File::Disposition disposition) = 0;
  // Either pointer may be null; a figure not asked for may cost nothing.
  [[nodiscard]] virtual bool GetFreeSpace(uint64_t* totalBytes, uint64_t* freeBytes) = 0;
  // Forgets everything read from the medium (soft reset).
  virtual void DropCaches() {}
};

}  // namespace platform::host
