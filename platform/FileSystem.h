#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Files and folders of the device, named by device paths ("\My Documents\a.txt";
// the root is "\"). Paths compare without regard to case. Operations that
// fail return false (or an invalid value) and set the last error.
namespace platform {

// File times count 100-nanosecond intervals since 1601-01-01 UTC.
using FileTime = uint64_t;

struct FindData {
  uint32_t dwFileAttributes = 0;
  FileTime ftCreationTime = 0;
  FileTime ftLastAccessTime = 0;
  FileTime ftLastWriteTime = 0;
  uint64_t qwFileSize = 0;
  std::string strFileName;  // name only, no folder
};

class FileSystem {
 public:
  // kInvalidFileAttributes on failure.
  static uint32_t GetAttributes(std::string_view path);
  // Sets the changeable bits (read-only, hidden, system, archive, ...);
  // the folder bit and the ROM bits stay as they are.
  static bool SetAttributes(std::string_view path, uint32_t attributes);
  static bool GetTimes(std::string_view path, FileTime* creation, FileTime* access, FileTime* write);
  static bool SetTimes(std::string_view path, const FileTime* creation, const FileTime* access,
                       const FileTime* write);
  static bool DeleteFile(std::string_view path);
  static bool CreateDirectory(std::string_view path);
  static bool RemoveDirectory(std::string_view path);  // empty folders only
  static bool MoveFile(std::string_view from, std::string_view to);
  // Free and total bytes of the volume that holds path.
  static bool GetDiskFreeSpace(std::string_view path, uint64_t* freeToCaller, uint64_t* totalBytes,
                               uint64_t* totalFree);
};

// Enumerates the entries of one folder that match a pattern whose last part
// may hold the wildcards * and ? ("\Windows\*.*", "\*"). "." and ".." are not
// listed. In the root, mounted volumes appear as folders with kAttrTemporary.
class FindFile {
 public:
  FindFile();
  ~FindFile();
  FindFile(const FindFile&) = delete;
  FindFile& operator=(const FindFile&) = delete;

  // false with kErrorFileNotFound / kErrorPathNotFound when nothing matches.
  bool First(std::string_view pattern, FindData* data);
  // false with kErrorNoMoreFiles at the end.
  bool Next(FindData* data);

  struct State;

 private:
  std::unique_ptr<State> m_state;
};

// An open file. Closed by Close or the destructor.
class File {
 public:
  enum Access : uint32_t { kRead = 1, kWrite = 2, kReadWrite = 3 };
  enum Disposition : uint32_t {
    kCreateNew = 1,      // fails when the file exists
    kCreateAlways = 2,   // creates or empties
    kOpenExisting = 3,
    kOpenAlways = 4,     // opens or creates
    kTruncateExisting = 5,
  };
  enum SeekOrigin : uint32_t { kBegin = 0, kCurrent = 1, kEnd = 2 };

  File();
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Open(std::string_view path, Access access, Disposition disposition);
  bool IsOpen() const;
  // Reads up to size bytes; *done tells how many (0 at the end).
  bool Read(void* buffer, size_t size, size_t* done);
  bool Write(const void* buffer, size_t size, size_t* done = nullptr);
  bool Seek(int64_t offset, SeekOrigin origin, uint64_t* position = nullptr);
  bool GetSize(uint64_t* size);
  bool SetEnd();  // truncates or extends the file at the current position
  bool Close();

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
