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

// The longest device path the system takes, in UTF-16 units, counting the
// terminating NUL its callers keep room for.
constexpr size_t kMaxPath = 260;

// Who a file is, whatever name reaches it: two entries with equal known
// identities are one file (hard links, a volume whose host folder lies in
// the object store, entries of a damaged card that share a chain). In the
// object store and folder volumes: the host device and inode; on a card:
// the mounted volume and the first cluster, or for a file without clusters
// the place of its entry (folder cluster and entry index).
struct FileIdentity {
  uint64_t qwVolume = 0;
  uint64_t qwFile = 0;

  bool IsKnown() const { return qwVolume != 0 || qwFile != 0; }
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FindData {
  uint32_t dwFileAttributes = 0;
  FileTime ftCreationTime = 0;
  FileTime ftLastAccessTime = 0;
  FileTime ftLastWriteTime = 0;
  uint64_t qwFileSize = 0;
  // Tells folders of one volume apart: two entries of a volume with the
  // same nonzero number are one folder under two names. 0 where the volume
  // gives none (the object store, whose folders cannot appear twice).
  uint32_t dwOID = 0;
  FileIdentity identity;    // unknown where the volume gives none
  std::string strFileName;  // name only, no folder
};

class FileSystem {
 public:
  // kInvalidFileAttributes on failure.
  static uint32_t GetAttributes(std::string_view path);
  // What a listing of the folder would say of the entry at path, found
  // without listing the folder; the root is a folder without a name.
  [[nodiscard]] static bool GetFileInfo(std::string_view path, FindData* data);
  // Sets the changeable bits (read-only, hidden, system, archive, ...);
  // the folder bit and the ROM bits stay as they are.
  [[nodiscard]] static bool SetAttributes(std::string_view path, uint32_t attributes);
  [[nodiscard]] static bool GetTimes(std::string_view path, FileTime* creation, FileTime* access, FileTime* write);
  [[nodiscard]] static bool SetTimes(std::string_view path, const FileTime* creation, const FileTime* access,
                                     const FileTime* write);
  [[nodiscard]] static bool DeleteFile(std::string_view path);
  [[nodiscard]] static bool CreateDirectory(std::string_view path);
  [[nodiscard]] static bool RemoveDirectory(std::string_view path);  // empty folders only
  [[nodiscard]] static bool MoveFile(std::string_view from, std::string_view to);
  // Puts the file `from` in the place of the file `to` in one step: after a
  // crash `to` holds either all of its old content or all of the new one,
  // and `from` is gone. The file keeps the name `to` and takes everything
  // else (content, attributes, times) from `from`. Both lie on one volume
  // (else kErrorNotSameDevice); a missing `to` is created, a read-only or
  // open one is refused like a delete.
  [[nodiscard]] static bool ReplaceFile(std::string_view from, std::string_view to);
  // Replaces the content of a file (or creates it) so that no crash leaves
  // it half-written: writes a temporary file beside it, flushes it and
  // replaces the file with it. The file ends with the archive attribute
  // alone; on failure it is as it was and no temporary file remains.
  [[nodiscard]] static bool WriteFileAtomically(std::string_view path, const void* data, size_t size);
  // Free and total bytes of the volume that holds path; any pointer may be
  // null, and the object store counts its free bytes only when asked.
  [[nodiscard]] static bool GetDiskFreeSpace(std::string_view path, uint64_t* freeToCaller, uint64_t* totalBytes,
                                             uint64_t* totalFree);
};

// Which entries of a search its caller reads in full. The others may come
// brief: with their name and attributes, and 0 for their size, times and
// identity (a volume that has those at no cost fills them anyway). A volume
// that must look each entry up apart from its folder's listing (the object
// store) spares that look for a brief entry.
class FindDetail {
 public:
  virtual ~FindDetail() = default;
  // brief holds the entry's name and attributes alone.
  virtual bool WantsDetails(const FindData& brief) const = 0;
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
  // Every entry comes in full unless a detail is given, which must outlive
  // the call.
  [[nodiscard]] bool First(std::string_view pattern, FindData* data, const FindDetail* detail = nullptr);
  // false with kErrorNoMoreFiles at the end.
  [[nodiscard]] bool Next(FindData* data);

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

  [[nodiscard]] bool Open(std::string_view path, Access access, Disposition disposition);
  bool IsOpen() const;
  // Reads up to size bytes; *done tells how many (0 at the end).
  [[nodiscard]] bool Read(void* buffer, size_t size, size_t* done);
  [[nodiscard]] bool Write(const void* buffer, size_t size, size_t* done = nullptr);
  [[nodiscard]] bool Seek(int64_t offset, SeekOrigin origin, uint64_t* position = nullptr);
  [[nodiscard]] bool GetSize(uint64_t* size);
  [[nodiscard]] bool SetEnd();  // truncates or extends the file at the current position
  // Writes everything written so far through to the medium.
  [[nodiscard]] bool Flush();
  [[nodiscard]] bool Close();

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
