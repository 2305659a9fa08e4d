/*
 * Keeps a device volume in a folder of the host, and in a side table the attributes and times that
 * the host cannot hold. A lookup first tries the path exactly as written in one call to the host;
 * only when that misses does it walk name by name and look for another case. What the host says
 * and what the table holds under the same path are then joined into attributes, times and find
 * data. Creating, deleting and renaming change the host first and the table after it. Listings
 * read the folder, examine the wanted entries side by side, and sort the result.
 */
#include "platform/host/objectstore/ObjectStoreDriver.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/DevicePath.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/Text.h"
#include "platform/host/AtomicFile.h"
#include "platform/host/objectstore/HostWorkers.h"

namespace platform::host {

namespace {

// An entry with one of these bits can be neither changed nor deleted, and a folder with such an
// entry below it cannot be moved.
constexpr uint32_t kRomBits = kAttrInRom | kAttrRomStaticRef | kAttrRomModule;
// A FileTime counts steps of 100 nanoseconds from the start of 1601; the host counts seconds from
// 1970.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;

// The start of 1970, 0 seconds, becomes 116,444,736,000,000,000. Nanoseconds are cut to whole
// steps, so 1,999 adds 19. Times before 1601 have no FileTime and become 0.
FileTime ToFileTime(int64_t seconds, uint32_t nanoseconds) {
  const int64_t since1601 = seconds + kSecondsFrom1601To1970;
  if (since1601 < 0) return 0;
  return static_cast<FileTime>(since1601) * kTicksPerSecond + nanoseconds / 100;
}

// The reverse of ToFileTime. Times before 1970 give negative seconds, while the remainder is still
// counted forward, so tv_nsec stays between 0 and 999,999,900 as the host demands.
timespec ToTimespec(FileTime time) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(static_cast<int64_t>(time / kTicksPerSecond) - kSecondsFrom1601To1970);
  ts.tv_nsec = static_cast<long>(time % kTicksPerSecond) * 100;
  return ts;
}

// Some callers replace a code where the operation calls for another: Open turns EEXIST into
// kErrorFileExists, and RemoveDirectory turns it into kErrorDirNotEmpty. A number not listed here
// becomes kErrorGenFailure.
uint32_t ErrorFromErrno(int errorNumber) {
  switch (errorNumber) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case EEXIST: return kErrorAlreadyExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrorDiskFull;
    case ENAMETOOLONG: return kErrorInvalidName;
    case EBADF: return kErrorInvalidHandle;
    case EINVAL: return kErrorInvalidParameter;
    case EBUSY:
    case ETXTBSY: return kErrorSharingViolation;
    case ENOMEM: return kErrorNotEnoughMemory;
    default: return kErrorGenFailure;
  }
}

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

bool FailErrno() { return Fail(ErrorFromErrno(errno)); }

// Adds the sizes of the regular files below an open folder, which it
// closes. Each entry costs one stat relative to its folder, and none when
// the listing already says it is a folder; symbolic links are not
// followed. Entries that vanish meanwhile and folders that may not be read
// are passed over, as the store may change while it is counted.
[[nodiscard]] bool AddFolderUsage(int folder, uint64_t* total) {
  // On success the stream owns the descriptor, and closedir closes both. On failure the descriptor
  // is still ours to close.
  DIR* listing = ::fdopendir(folder);
  if (!listing) {
    ::close(folder);
    return FailErrno();
  }
  bool ok = true;
  while (ok) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end.
    // Clearing it before each call is what tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) {
      if (errno != 0) ok = FailErrno();
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isFolder = entry->d_type == DT_DIR;
    // Some file systems do not give the type in the listing; then the stat decides whether the
    // entry is a file to add or a folder to enter.
    if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      // Counts the length of the file, not the blocks it takes on the host.
      if (S_ISREG(st.st_mode)) *total += static_cast<uint64_t>(st.st_size);
      isFolder = S_ISDIR(st.st_mode);
    }
    if (!isFolder) continue;
    // Opened relative to its parent, so no path has to be built. The parent stays open meanwhile:
    // the walk holds one descriptor for each level of depth.
    const int child = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child >= 0) {
      ok = AddFolderUsage(child, total);
    } else if (errno != ENOENT && errno != EACCES) {
      ok = FailErrno();
    }
  }
  ::closedir(listing);
  return ok;
}

// An empty folder adds no separator, so keys never begin with one and the root's key is "".
std::string Join(const std::string& folder, const std::string& name, char separator) {
  return folder.empty() ? name : folder + separator + name;
}

// The side-table key of names spelled as on the host, which is also their
// path below the store folder.
std::string KeyOf(const std::vector<std::string>& names) {
  // {"Windows", "a.txt"} gives "Windows/a.txt"; no names give "", the root.
  std::string key;
  for (const std::string& name : names) key = Join(key, name, '/');
  return key;
}

// The entries of an open host folder, read in large blocks, the first at
// once. A read that fails ends the listing, as the end does.
class HostListing {
 public:
  // Borrows the descriptor and reads on from its present position, so it must be freshly opened
  // and stay open as long as the listing is used. Reading at once lets the caller size its vectors
  // from EntriesInBlock.
  explicit HostListing(int fd) : m_fd(fd) { Read(); }

  // The entries of the block read last, "." and ".." among them: all of a
  // small folder's.
  size_t EntriesInBlock() const { return m_entries; }

  // The next entry; nullptr at the end.
  const dirent64* Next() {
    // The entry returned lies in m_block and is overwritten when a later call reads the next
    // block, so a caller must copy what it keeps.
    if (m_next >= m_filled && !Read()) return nullptr;
    const auto* entry = reinterpret_cast<const dirent64*>(m_block + m_next);
    // Records differ in length with their names; d_reclen leads to the next one.
    m_next += entry->d_reclen;
    return entry;
  }

 private:
  static constexpr size_t kBlockSize = 32 * 1024;

  bool Read() {
    const ssize_t n = ::getdents64(m_fd, m_block, kBlockSize);
    // An error (-1) and the end (0) both leave the block empty, which makes Next return nullptr.
    m_filled = n > 0 ? static_cast<size_t>(n) : 0;
    m_next = 0;
    m_entries = 0;
    for (size_t at = 0; at < m_filled; at += reinterpret_cast<const dirent64*>(m_block + at)->d_reclen) ++m_entries;
    return m_filled > 0;
  }

  int m_fd;
  // The records are read in place as dirent64, hence the alignment.
  alignas(dirent64) char m_block[kBlockSize];
  size_t m_filled = 0;
  size_t m_next = 0;
  size_t m_entries = 0;
};

// The order of a listing: names without regard to case, and names that
// differ only in case by their bytes.
[[nodiscard]] bool NameBefore(const std::string& a, const std::string& b) {
  // A host folder may hold both "a" and "A". Comparing the bytes then gives them a fixed order, so
  // the same folder lists the same way each time.
  const int folded = CompareNoCase(a, b);
  return folded != 0 ? folded < 0 : a < b;
}

// Sorts a listing by name. Names of ASCII characters alone, the common
// case, compare first by their first eight bytes folded into one number,
// which orders them as the whole names do unless it is equal.
void SortByName(std::vector<FindData>* entries) {
  if (entries->size() < 2) return;
  struct Key {
    uint64_t head = 0;  // the first eight folded bytes, the first the highest, 0 after the end
    uint32_t index = 0;
    bool ascii = true;
  };
  // Sorts small keys in place of whole entries, which are moved just once at the end.
  std::vector<Key> keys(entries->size());
  for (uint32_t i = 0; i < keys.size(); ++i) {
    const std::string& name = (*entries)[i].strFileName;
    Key& key = keys[i];
    key.index = i;
    for (size_t j = 0; j < name.size(); ++j) {
      const char c = name[j];
      if (static_cast<unsigned char>(c) >= 0x80) key.ascii = false;
      // The first byte goes to the highest bits (shift 56) and the eighth to the lowest (shift 0),
      // so comparing the numbers compares the bytes from left to right. A shorter name leaves
      // zeros behind its end, which puts "ab" before "abc".
      if (j < sizeof key.head) key.head |= uint64_t{static_cast<unsigned char>(FoldAscii(c))} << (56 - 8 * j);
    }
  }
  // The heads may decide only where they agree with NameBefore, as std::sort needs one consistent
  // order. With a character outside ASCII in either name, or with equal heads, the whole names are
  // compared.
  std::sort(keys.begin(), keys.end(), [entries](const Key& a, const Key& b) {
    if (a.ascii && b.ascii && a.head != b.head) return a.head < b.head;
    return NameBefore((*entries)[a.index].strFileName, (*entries)[b.index].strFileName);
  });
  std::vector<FindData> sorted;
  sorted.reserve(keys.size());
  // Moves only start when sorting is over, since the comparison reads the names in place. Each
  // index occurs once, so no entry is taken twice.
  for (const Key& key : keys) sorted.push_back(std::move((*entries)[key.index]));
  entries->swap(sorted);
}

// An open host file of the object store.
class StoreFile : public OpenFile {
 public:
  // Takes over the descriptor. The table is held weakly, so an open file may outlive its driver;
  // its writes then still reach the host, but the table is no longer told.
  StoreFile(int fd, File::Access access, std::weak_ptr<AttributeTable> table, std::string key)
      : m_fd(fd), m_access(access), m_table(std::move(table)), m_key(std::move(key)) {}
  ~StoreFile() override { Close(); }

  // Reads on until size bytes are there or the file ends, so a successful call with fewer bytes
  // means the end was reached. On an error, done still tells how much arrived.
  bool Read(void* buffer, size_t size, size_t* done) override {
    if (done) *done = 0;
    if (m_fd < 0) return Fail(kErrorInvalidHandle);
    // The descriptor may allow more than was asked for, because Open takes it for reading and
    // writing when it truncates. The access is therefore checked here.
    if (!(m_access & File::kRead)) return Fail(kErrorAccessDenied);
    size_t total = 0;
    while (total < size) {
      const ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + total, size - total);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (done) *done = total;
        return Fail(kErrorReadFault);
      }
      if (n == 0) break;
      total += static_cast<size_t>(n);
    }
    if (done) *done = total;
    return true;
  }

  bool Write(const void* buffer, size_t size, size_t* done) override {
    if (done) *done = 0;
    if (m_fd < 0) return Fail(kErrorInvalidHandle);
    if (!(m_access & File::kWrite)) return Fail(kErrorAccessDenied);
    size_t total = 0;
    while (total < size) {
      const ssize_t n = ::write(m_fd, static_cast<const char*>(buffer) + total, size - total);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Saved at once, as the table's own file work in Changed may overwrite errno.
        const int error = errno;
        if (done) *done = total;
        // Part of the data may have landed; the write's own error is the one to tell.
        (void)Changed();
        return Fail(error == ENOSPC || error == EDQUOT || error == EFBIG ? kErrorDiskFull : kErrorWriteFault);
      }
      total += static_cast<size_t>(n);
    }
    if (done) *done = total;
    // Writing nothing is no change and leaves the archive bit as it was.
    return size == 0 || Changed();
  }

  // Going beyond the end is allowed and does not alter the size by itself; a later write or SetEnd
  // does.
  bool Seek(int64_t offset, File::SeekOrigin origin, uint64_t* position) override {
    if (m_fd < 0) return Fail(kErrorInvalidHandle);
    int whence;
    switch (origin) {
      case File::kBegin: whence = SEEK_SET; break;
      case File::kCurrent: whence = SEEK_CUR; break;
      case File::kEnd: whence = SEEK_END; break;
      default: return Fail(kErrorInvalidParameter);
    }
    const off_t result = ::lseek(m_fd, offset, whence);
    if (result < 0) return Fail(kErrorInvalidParameter);  // before the start
    if (position) *position = static_cast<uint64_t>(result);
    return true;
  }

  bool GetSize(uint64_t* size) override {
    if (m_fd < 0) return Fail(kErrorInvalidHandle);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return FailErrno();
    *size = static_cast<uint64_t>(st.st_size);
    return true;
  }

  // Cuts the file at the current position or lengthens it to there; the added part reads as zeros.
  bool SetEnd() override {
    if (m_fd < 0) return Fail(kErrorInvalidHandle);
    if (!(m_access & File::kWrite)) return Fail(kErrorAccessDenied);
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(m_fd, position) != 0) return FailErrno();
    return Changed();
  }

  bool Flush() override {
    if (m_fd < 0) return Fail(kErrorInvalidHandle);
    return ::fsync(m_fd) == 0 || Fail(kErrorWriteFault);
  }

  bool Close() override {
    if (m_fd < 0) return Fail(kErrorInvalidHandle);
    const int result = ::close(m_fd);
    // Cleared even when close fails: Linux has released the number by then, and closing it again
    // could hit a file opened since.
    m_fd = -1;
    return result == 0 || Fail(kErrorWriteFault);
  }

 private:
  // The first change of the file sets its archive bit; false with the last
  // error when the side table could not be written.
  [[nodiscard]] bool Changed() {
    // The flag is set only after the table took the mark, so a failed attempt is made again at the
    // next write, and later writes cost no table access.
    if (m_changed) return true;
    const auto table = m_table.lock();
    if (table && !table->MarkWritten(m_key)) return false;
    m_changed = true;
    return true;
  }

  int m_fd;
  File::Access m_access;
  std::weak_ptr<AttributeTable> m_table;
  std::string m_key;
  bool m_changed = false;
};

}  // namespace

// m_rootFd is opened from m_root, so m_root must be declared before it. With O_PATH the descriptor
// serves as a starting point for lookups and cannot be read from. If opening fails it stays -1,
// and lookups take the slower way.
ObjectStoreDriver::ObjectStoreDriver(std::string storeFolder, std::unique_ptr<AttributeTable> table,
                                     uint64_t totalBytes)
    : m_root(std::move(storeFolder)),
      m_rootFd(::open(m_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      m_table(std::move(table)),
      m_totalBytes(totalBytes) {}

ObjectStoreDriver::~ObjectStoreDriver() {
  if (m_rootFd >= 0) ::close(m_rootFd);
}

// Fills in the host's facts for where->host and leaves host and key as they are, so it can be
// called again after a change.
bool ObjectStoreDriver::Examine(Location* where) { return ExamineAt(AT_FDCWD, where->host.c_str(), 0, where); }

// False for what is missing and also for links, FIFOs and devices, which the store does not show.
// Of the facts only exists is then set; the others keep their earlier values. It sets no last
// error, so a miss can be followed by another try.
bool ObjectStoreDriver::ExamineAt(int at, const char* path, int flags, HostFacts* where) {
  struct statx stx;  // the call writes every field
  where->exists = false;
  // Not every file system records a creation time. stx_mask tells whether it came, and the write
  // time takes its place if not. AT_SYMLINK_NOFOLLOW makes the call describe a link rather than
  // its target.
  if (::statx(at, path, AT_SYMLINK_NOFOLLOW | flags, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) return false;
  if (!S_ISREG(stx.stx_mode) && !S_ISDIR(stx.stx_mode)) return false;
  where->exists = true;
  where->folder = S_ISDIR(stx.stx_mode);
  where->size = where->folder ? 0 : stx.stx_size;
  where->identity = {makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino};
  where->access = ToFileTime(stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec);
  where->write = ToFileTime(stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec);
  where->creation = (stx.stx_mask & STATX_BTIME) ? ToFileTime(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec)
                                                 : where->write;
  where->changed = {static_cast<time_t>(stx.stx_ctime.tv_sec), static_cast<long>(stx.stx_ctime.tv_nsec)};
  return true;
}

// Resolves the whole key in one call. A result of -1 only means that this way did not work: the
// name may differ in case, a link may lie on the path, or the kernel may lack openat2. Callers
// then go the slower way, which sets the last error. The root, with its empty key, always goes
// that way.
int ObjectStoreDriver::OpenAsWritten(const std::string& key, int flags) const {
  if (m_rootFd < 0 || key.empty()) return -1;
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
  // The host itself refuses a path that leaves the store folder or passes through a symbolic link
  // on its way.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, m_rootFd, key.c_str(), &how, sizeof how));
}

bool ObjectStoreDriver::LocateAsWritten(const std::vector<std::string>& names, Location* out) const {
  std::string key = KeyOf(names);
  const int fd = OpenAsWritten(key, O_PATH);
  if (fd < 0) return false;
  Location where;
  // Asks about the open descriptor, so the facts belong to the entry that was found even if its
  // name changes hands meanwhile. With O_PATH and O_NOFOLLOW a link as the last name is opened as
  // the link itself, and is turned down here.
  const bool found = ExamineAt(fd, "", AT_EMPTY_PATH, &where);
  ::close(fd);
  if (!found) return false;
  where.key = std::move(key);
  where.host = m_root + "/" + where.key;
  *out = std::move(where);
  return true;
}

bool ObjectStoreDriver::Locate(const std::string& path, Location* out) {
  std::vector<std::string> names;
  if (const uint32_t error = DevicePath::SplitNames(path, &names); error != kErrorSuccess) return Fail(error);
  return LocateNames(names, out);
}

// Succeeds when only the last name is missing: exists is then false, and host and key are spelled
// as given, ready for creating the entry. With "Windows/Readme.txt" on the host,
// "\WINDOWS\readme.txt" misses as written; the walk finds "Windows", then "Readme.txt", and the
// key becomes "Windows/Readme.txt". No names give the root with the key "".
bool ObjectStoreDriver::LocateNames(const std::vector<std::string>& names, Location* out) {
  if (LocateAsWritten(names, out)) return true;
  Location where;
  where.host = m_root;
  if (!Examine(&where) || !where.folder) return Fail(kErrorPathNotFound);
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    Location next;
    next.host = where.host + "/" + names[i];
    next.key = Join(where.key, names[i], '/');
    if (!Examine(&next)) {
      // Not there by its exact name: look for it without regard to case
      // (the smallest host name wins when the host has several).
      const FolderNames::Stamp stamp{where.identity.qwVolume, where.identity.qwFile, where.changed};
      // The stamp pairs the folder's identity with its change time, which moves when an entry is
      // added, removed or renamed, so names remembered for an earlier state can be told from
      // current ones.
      const std::string found = m_names.Find(where.host, stamp, names[i]);
      if (!found.empty()) {
        next.host = where.host + "/" + found;
        next.key = Join(where.key, found, '/');
        // The result needs no check: if the entry vanished since it was found, exists is false and
        // the name counts as missing.
        Examine(&next);
      }
    }
    // A name before the last must be a folder. A missing one ends here too, as its folder flag was
    // never set.
    if (!last && !next.folder) return Fail(kErrorPathNotFound);
    where = std::move(next);
  }
  *out = std::move(where);
  return true;
}

std::unique_ptr<OpenFile> ObjectStoreDriver::OpenAsWrittenForReading(const std::vector<std::string>& names) const {
  // Not blocking: a FIFO of that name must not wait for a writer (it is no
  // file of the store; the slower lookup passes it over). Reads of a
  // regular file are the same either way.
  std::string key = KeyOf(names);
  const int fd = OpenAsWritten(key, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  // O_RDONLY opens a folder as well. It is given back here, and the full lookup in Open then finds
  // the right error for it.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // Same last error as Open leaves after its full way, so a caller cannot tell which one was
  // taken.
  SetLastErrorCode(kErrorSuccess);
  return std::make_unique<StoreFile>(fd, File::kRead, m_table, std::move(key));
}

bool ObjectStoreDriver::LocateExisting(const std::string& path, Location* out) {
  if (!Locate(path, out)) return false;
  return out->exists || Fail(kErrorFileNotFound);
}

// The bits as the table keeps them, or the default, without the kAttrDirectory and kAttrNormal
// that AttributesFrom adds for callers. The root has no entry and gives 0.
uint32_t ObjectStoreDriver::StoredBits(const Location& where) const {
  return where.key.empty() ? 0 : EntryOf(where).attributes;
}

uint32_t ObjectStoreDriver::AttributesOf(const Location& where) const {
  return AttributesFrom(where, StoredEntry(where));
}

ObjectStoreDriver::Stored ObjectStoreDriver::StoredEntry(const Location& where) const {
  return where.key.empty() ? std::nullopt : m_table->Find(where.key);
}

// A file without an entry shows kAttrArchive; one whose entry holds no bits shows kAttrNormal, so
// a file never reports 0. A folder gets kAttrDirectory in addition to whatever is stored.
uint32_t ObjectStoreDriver::AttributesFrom(const HostFacts& where, const Stored& stored) {
  const uint32_t bits = stored ? stored->attributes : where.folder ? 0u : uint32_t{kAttrArchive};
  if (where.folder) return bits | kAttrDirectory;
  return bits == 0 ? kAttrNormal : bits;
}

// The entry to start a change from. Without a stored one it begins with the default that
// AttributesFrom shows, so changing a time does not change the attributes.
AttributeTable::Entry ObjectStoreDriver::EntryOf(const Location& where) const {
  if (auto entry = m_table->Find(where.key)) return *entry;
  AttributeTable::Entry entry;
  entry.attributes = where.folder ? 0u : uint32_t{kAttrArchive};
  return entry;
}

// An entry that says no more than the default is removed, so folders without special entries keep
// none and ReadListing can skip the table for them. The default here must match those in EntryOf
// and AttributesFrom.
bool ObjectStoreDriver::StoreEntry(const Location& where, const AttributeTable::Entry& entry) {
  const bool isDefault = entry.attributes == (where.folder ? 0u : uint32_t{kAttrArchive}) && !entry.creation &&
                         !entry.access && !entry.write;
  return m_table->Set(where.key, isDefault ? std::nullopt : std::optional(entry));
}

// Starts from the present entry so that stored times survive a change of attributes.
bool ObjectStoreDriver::StoreBits(const Location& where, uint32_t bits) {
  AttributeTable::Entry entry = EntryOf(where);
  entry.attributes = bits & AttributeTable::kStorableBits;
  return StoreEntry(where, entry);
}

// The root and entries with ROM bits are refused in any case. readOnlyToo is false where the
// read-only bit must not stand in the way: SetAttributes could otherwise never clear it.
bool ObjectStoreDriver::CheckWritable(const Location& where, bool readOnlyToo) {
  if (where.key.empty()) return Fail(kErrorAccessDenied);
  const uint32_t bits = StoredBits(where);
  if ((bits & kRomBits) || (readOnlyToo && (bits & kAttrReadOnly))) return Fail(kErrorAccessDenied);
  return true;
}

void ObjectStoreDriver::TimesOf(const Location& where, FileTime* creation, FileTime* access,
                                FileTime* write) const {
  TimesFrom(where, StoredEntry(where), creation, access, write);
}

void ObjectStoreDriver::TimesFrom(const HostFacts& where, const Stored& stored, FileTime* creation,
                                  FileTime* access, FileTime* write) {
  // Each time is chosen by itself: a stored one wins over the host's. A null pointer means that
  // the caller does not want that time.
  if (creation) *creation = stored && stored->creation ? *stored->creation : where.creation;
  if (access) *access = stored && stored->access ? *stored->access : where.access;
  if (write) *write = stored && stored->write ? *stored->write : where.write;
}

// Uses nothing of the host's facts but the folder flag, so ReadListing can call it before an entry
// has been examined.
FindData ObjectStoreDriver::BriefFindData(const HostFacts& where, const Stored& stored, std::string_view name) {
  FindData data;
  data.dwFileAttributes = AttributesFrom(where, stored);
  data.strFileName = name;
  return data;
}

FindData ObjectStoreDriver::MakeFindData(const HostFacts& where, const Stored& stored, std::string_view name) {
  FindData data = BriefFindData(where, stored, name);
  AddDetails(where, stored, &data);
  return data;
}

void ObjectStoreDriver::AddDetails(const HostFacts& where, const Stored& stored, FindData* data) {
  // Worked out again because the brief entry may be wrong: where the listing gave no type,
  // ReadListing took the entry for a file, and only the examination shows a folder.
  data->dwFileAttributes = AttributesFrom(where, stored);
  TimesFrom(where, stored, &data->ftCreationTime, &data->ftLastAccessTime, &data->ftLastWriteTime);
  data->qwFileSize = where.size;
  data->identity = where.identity;
}

bool ObjectStoreDriver::HostPath(const std::string& path, std::string* hostPath) {
  Location where;
  if (!LocateExisting(path, &where)) return false;
  *hostPath = where.host;
  return true;
}

uint32_t ObjectStoreDriver::GetAttributes(const std::string& path) {
  Location where;
  if (!LocateExisting(path, &where)) return kInvalidFileAttributes;
  return AttributesOf(where);
}

// The name is the last part of the key, spelled as on the host. For a key without a slash, rfind
// gives npos, and npos + 1 is 0, so the whole key is the name; the root's name is empty.
bool ObjectStoreDriver::GetFileInfo(const std::string& path, FindData* data) {
  Location where;
  if (!LocateExisting(path, &where)) return false;
  *data = MakeFindData(where, StoredEntry(where), std::string_view(where.key).substr(where.key.rfind('/') + 1));
  return true;
}

bool ObjectStoreDriver::SetAttributes(const std::string& path, uint32_t attributes) {
  Location where;
  if (!LocateExisting(path, &where) || !CheckWritable(where, false)) return false;
  // Only the changeable bits come from the caller. The others keep their stored values and are
  // ignored in the request without an error.
  const uint32_t bits = (StoredBits(where) & ~kChangeableBits) | (attributes & kChangeableBits);
  return StoreBits(where, bits);
}

// Unlike SetAttributes it does not look at the ROM or read-only bits and replaces all the stored
// bits, so it can also set those that SetAttributes leaves alone.
bool ObjectStoreDriver::SetStoredAttributes(const std::string& path, uint32_t attributes) {
  Location where;
  if (!LocateExisting(path, &where)) return false;
  if (where.key.empty()) return Fail(kErrorAccessDenied);
  return StoreBits(where, attributes);
}

bool ObjectStoreDriver::GetTimes(const std::string& path, FileTime* creation, FileTime* access, FileTime* write) {
  Location where;
  if (!LocateExisting(path, &where)) return false;
  TimesOf(where, creation, access, write);
  return true;
}

bool ObjectStoreDriver::SetTimes(const std::string& path, const FileTime* creation, const FileTime* access,
                                 const FileTime* write) {
  Location where;
  if (!LocateExisting(path, &where) || !CheckWritable(where, true)) return false;
  AttributeTable::Entry entry = EntryOf(where);
  if (access || write) {
    timespec times[2];
    // UTIME_OMIT makes the host leave alone a time that was not given.
    times[0] = access ? ToTimespec(*access) : timespec{0, UTIME_OMIT};
    times[1] = write ? ToTimespec(*write) : timespec{0, UTIME_OMIT};
    // EINVAL and EOVERFLOW are passed over: the host cannot take such a time, and the comparison
    // below then puts it in the table.
    if (::utimensat(AT_FDCWD, where.host.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0 && errno != EINVAL &&
        errno != EOVERFLOW)
      return FailErrno();
    // The host clamps times outside its range; those are kept in the table.
    Location after = where;
    Examine(&after);
    // Compares what the host now reports with what was asked. On a host that keeps whole seconds,
    // a time with a fraction comes back different and goes into the table; an equal one clears an
    // older stored value, which would otherwise hide the host's.
    if (access) entry.access = after.access == *access ? std::nullopt : std::optional(*access);
    if (write) entry.write = after.write == *write ? std::nullopt : std::optional(*write);
  }
  // The host offers no way to set a creation time, so one that differs from its own lives in the
  // table alone.
  if (creation) entry.creation = where.creation == *creation ? std::nullopt : std::optional(*creation);
  return StoreEntry(where, entry);
}

bool ObjectStoreDriver::DeleteFile(const std::string& path) {
  Location where;
  if (!LocateExisting(path, &where)) return false;
  if (where.folder) return Fail(kErrorAccessDenied);
  if (!CheckWritable(where, true)) return false;
  if (::unlink(where.host.c_str()) != 0) return FailErrno();
  // The file is gone even if the table could not be written; an entry left
  // behind is erased when the name is made again.
  (void)m_table->EraseSubtree(where.key);
  return true;
}

// Locate looks without regard to case, so a name that differs from an existing one only in case
// counts as taken. A missing parent has already failed there with kErrorPathNotFound.
bool ObjectStoreDriver::CreateDirectory(const std::string& path) {
  Location where;
  if (!Locate(path, &where)) return false;
  if (where.exists || where.key.empty()) return Fail(kErrorAlreadyExists);
  if (::mkdir(where.host.c_str(), 0755) != 0) return FailErrno();
  // Entries of an earlier folder of that name must not reach the new one:
  // without the table the folder goes again.
  if (m_table->EraseSubtree(where.key)) return true;
  ::rmdir(where.host.c_str());
  return false;
}

bool ObjectStoreDriver::RemoveDirectory(const std::string& path) {
  Location where;
  if (!LocateExisting(path, &where)) return false;
  if (!where.folder) return Fail(kErrorAccessDenied);
  if (!CheckWritable(where, true)) return false;
  // A folder that is not empty may be told as ENOTEMPTY or as EEXIST, depending on the host file
  // system; both become kErrorDirNotEmpty.
  if (::rmdir(where.host.c_str()) != 0) return Fail(errno == EEXIST ? kErrorDirNotEmpty : ErrorFromErrno(errno));
  // As for a file: the folder is gone either way.
  (void)m_table->EraseSubtree(where.key);
  return true;
}

bool ObjectStoreDriver::MoveFile(const std::string& from, const std::string& to) {
  Location source;
  if (!LocateExisting(from, &source)) return false;
  // Looks at the whole subtree, since moving a folder moves all that lies in it. The read-only bit
  // does not prevent a move.
  if (source.key.empty() || m_table->AnyInSubtree(source.key, kRomBits)) return Fail(kErrorAccessDenied);
  Location target;
  if (!Locate(to, &target)) return false;
  if (target.key.empty()) return Fail(kErrorAlreadyExists);
  if (target.exists) {
    // Equal host paths mean that the lookup of the new name led back to the source itself, which
    // happens when only the case of the last name differs.
    if (target.host != source.host) return Fail(kErrorAlreadyExists);
    // The same entry under another case: rename it to the case given.
    std::vector<std::string> names;
    // Locate returned the old spelling, so the last name is put in as given. Moving "\dir\a.txt"
    // to "\dir\A.txt" turns the key "dir/a.txt" into "dir/A.txt"; a key without a slash is
    // replaced whole.
    if (const uint32_t error = DevicePath::SplitNames(to, &names); error != kErrorSuccess) return Fail(error);
    const size_t slash = target.host.rfind('/');
    target.host = target.host.substr(0, slash + 1) + names.back();
    const size_t keySlash = target.key.rfind('/');
    target.key = (keySlash == std::string::npos ? "" : target.key.substr(0, keySlash + 1)) + names.back();
    if (target.host == source.host) return true;
  }
  // A folder cannot move into itself.
  if (AttributeTable::IsBelow(target.key, source.key)) return Fail(kErrorAccessDenied);
  // With RENAME_NOREPLACE the host refuses the move if the target name was taken after the check
  // above, where a plain rename would overwrite it.
  if (::renameat2(AT_FDCWD, source.host.c_str(), AT_FDCWD, target.host.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL) return FailErrno();
    // A host file system without RENAME_NOREPLACE: the target was checked above.
    if (::rename(source.host.c_str(), target.host.c_str()) != 0) return FailErrno();
  }
  // Moves the entries of the source and all below it to the new key, as the table finds them by
  // path alone.
  return m_table->MoveSubtree(source.key, target.key);
}

bool ObjectStoreDriver::ReplaceFile(const std::string& from, const std::string& to) {
  Location source;
  if (!LocateExisting(from, &source)) return false;
  if (source.folder) return Fail(kErrorAccessDenied);
  // A read-only source may be moved over the target; one with ROM bits may not. The target below
  // is held to the stricter check, because its old content is lost.
  if (!CheckWritable(source, false)) return false;
  Location target;
  if (!Locate(to, &target)) return false;
  if (target.exists && (target.folder || !CheckWritable(target, true))) return Fail(kErrorAccessDenied);
  if (target.host == source.host) return true;
  // rename() puts the new file in place in one step; the old one goes with it.
  if (::rename(source.host.c_str(), target.host.c_str()) != 0) return FailErrno();
  AtomicFile::SyncFolder(target.host.substr(0, target.host.rfind('/')));
  return m_table->MoveSubtree(source.key, target.key);
}

// The result is built aside and swapped in at the end, so the caller's vector is empty when the
// call fails. The descriptor has to stay open through ExamineListed, which looks up the names
// relative to it.
bool ObjectStoreDriver::List(const std::string& folder, std::vector<FindData>* entries, const FindDetail* detail) {
  entries->clear();
  std::string key;
  const int fd = OpenFolder(folder, &key);
  if (fd < 0) return false;
  Listing listing;
  ReadListing(fd, key, detail, &listing);
  ExamineListed(fd, &listing);
  ::close(fd);
  SortByName(&listing.entries);
  entries->swap(listing.entries);
  return true;
}

void ObjectStoreDriver::ReadListing(int fd, const std::string& key, const FindDetail* detail, Listing* listing) const {
  HostListing host(fd);
  // The first block covers a small folder completely; for a larger one the count is a starting
  // size and the vectors grow.
  listing->entries.reserve(host.EntriesInBlock());
  listing->examined.reserve(host.EntriesInBlock());
  // Most folders have no side-table entries at all.
  const bool anyStored = m_table->HasEntriesBelow(key);
  // One string serves all children: it is cut back to the prefix, such as "Windows/", and the next
  // name is added. For the root the prefix is empty.
  std::string childKey = key.empty() ? std::string() : key + '/';
  const size_t keyStart = childKey.size();
  HostFacts child;
  child.exists = true;
  while (const dirent64* entry = host.Next()) {
    const std::string_view name = entry->d_name;
    // The listing tells files and folders from what the store does not
    // show (links, FIFOs, devices); a host that does not say is asked.
    const unsigned char type = entry->d_type;
    if ((type != DT_REG && type != DT_DIR && type != DT_UNKNOWN) || !DevicePath::IsDeviceName(name)) continue;
    Stored stored;
    if (anyStored) {
      childKey.resize(keyStart);
      childKey += name;
      stored = m_table->Find(childKey);
      // Pushed for each entry or for none, so stored is either empty or runs parallel to entries.
      // ExamineListed relies on this when it uses one index for both.
      listing->stored.push_back(stored);
    }
    child.folder = type == DT_DIR;
    listing->entries.push_back(BriefFindData(child, stored, name));
    // An entry of unknown type is examined whatever the caller wants, as its kind must be known
    // before it may be shown. The others are examined only when detail asks for them; their index
    // ties the result back to the entry.
    if (type == DT_UNKNOWN || !detail || detail->WantsDetails(listing->entries.back()))
      listing->examined.push_back({static_cast<uint32_t>(listing->entries.size() - 1), false, HostFacts()});
  }
}

void ObjectStoreDriver::ExamineListed(int fd, Listing* listing) {
  std::vector<FindData>& entries = listing->entries;
  // Steps may run at the same time: each one writes only its own element of examined, and the
  // names are only read. Joining with the stored entries waits until all have finished.
  HostWorkers::ForEach(listing->examined.size(), [fd, listing](size_t i) {
    Listing::Examined& e = listing->examined[i];
    e.found = ExamineAt(fd, listing->entries[e.index].strFileName.c_str(), 0, &e.facts);
  });
  // An entry gone since the listing (or no longer a file or folder) is
  // left out.
  std::vector<bool> gone;
  for (const Listing::Examined& e : listing->examined) {
    if (e.found) {
      AddDetails(e.facts, listing->stored.empty() ? std::nullopt : listing->stored[e.index], &entries[e.index]);
      continue;
    }
    if (gone.empty()) gone.resize(entries.size());
    gone[e.index] = true;
  }
  if (gone.empty()) return;
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i)
    if (!gone[i]) entries[kept++] = std::move(entries[i]);
  entries.resize(kept);
}

// Returns an open descriptor that the caller must close, or -1 with the last error. key is the
// path as spelled on the host, which the table needs: the names as written serve when they open
// directly, and the located key replaces them otherwise.
int ObjectStoreDriver::OpenFolder(const std::string& folder, std::string* key) {
  std::vector<std::string> names;
  if (const uint32_t error = DevicePath::SplitNames(folder, &names); error != kErrorSuccess) {
    Fail(error);
    return -1;
  }
  *key = KeyOf(names);
  if (const int fd = OpenAsWritten(*key, O_RDONLY | O_DIRECTORY); fd >= 0) return fd;
  Location where;
  if (!LocateNames(names, &where)) return -1;
  // Covers a missing folder as well as a file of that name, since the lookup succeeds when only
  // the last name is missing.
  if (!where.folder) {
    Fail(kErrorPathNotFound);
    return -1;
  }
  const int fd = ::open(where.host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    FailErrno();
    return -1;
  }
  *key = where.key;
  return fd;
}

std::unique_ptr<OpenFile> ObjectStoreDriver::Open(const std::string& path, File::Access access,
                                                  File::Disposition disposition) {
  if (access < File::kRead || access > File::kReadWrite || disposition < File::kCreateNew ||
      disposition > File::kTruncateExisting) {
    Fail(kErrorInvalidParameter);
    return nullptr;
  }
  const bool write = access & File::kWrite;
  std::vector<std::string> names;
  if (const uint32_t error = DevicePath::SplitNames(path, &names); error != kErrorSuccess) {
    Fail(error);
    return nullptr;
  }
  // The quick way fits plain reading alone: nothing is created, cut or checked for write
  // protection. When it misses, no error is set, and the full lookup below decides.
  if (access == File::kRead && disposition == File::kOpenExisting) {
    if (auto file = OpenAsWrittenForReading(names)) return file;
  }
  Location where;
  if (!LocateNames(names, &where)) return nullptr;
  if (where.folder || where.key.empty()) {
    Fail(kErrorAccessDenied);
    return nullptr;
  }
  bool create = false;
  bool truncate = false;
  // Reduces the disposition and the presence of the file to two decisions. kCreateAlways, for
  // example, creates a missing file and truncates an existing one; kOpenAlways creates a missing
  // file and leaves an existing one as it is. At most one of the two is set.
  switch (disposition) {
    case File::kCreateNew:
      if (where.exists) {
        Fail(kErrorFileExists);
        return nullptr;
      }
      create = true;
      break;
    case File::kCreateAlways:
      create = !where.exists;
      truncate = where.exists;
      break;
    case File::kOpenExisting:
      if (!where.exists) {
        Fail(kErrorFileNotFound);
        return nullptr;
      }
      break;
    case File::kOpenAlways:
      create = !where.exists;
      break;
    case File::kTruncateExisting:
      if (!where.exists) {
        Fail(kErrorFileNotFound);
        return nullptr;
      }
      // kCreateAlways may cut a file opened for reading, but kTruncateExisting asks for write
      // access.
      if (!write) {
        Fail(kErrorInvalidParameter);
        return nullptr;
      }
      truncate = true;
      break;
  }
  // Read-only and ROM files can still be opened for reading. A new file needs no check, as it has
  // no attributes yet.
  if (where.exists && (write || truncate) && !CheckWritable(where, true)) return nullptr;

  // The host file is opened for writing whenever it is changed here; the
  // open file itself enforces the access asked for.
  int flags = O_CLOEXEC | O_NOFOLLOW | (write || truncate ? O_RDWR : O_RDONLY);
  // With O_EXCL a file that appeared since the lookup makes the call fail, so its content is never
  // taken for a new file's.
  if (create) flags |= O_CREAT | O_EXCL;
  if (truncate) flags |= O_TRUNC;
  const int fd = ::open(where.host.c_str(), flags, 0644);
  if (fd < 0) {
    // The name was taken after the lookup: the same answer as when the lookup itself had found it.
    Fail(create && errno == EEXIST ? kErrorFileExists : ErrorFromErrno(errno));
    return nullptr;
  }
  // Entries of an earlier file of that name must not reach the new one:
  // without the table a new file goes again.
  if ((create && !m_table->EraseSubtree(where.key)) || (truncate && !m_table->MarkWritten(where.key))) {
    ::close(fd);
    if (create) ::unlink(where.host.c_str());
    return nullptr;
  }
  // As on the device, opening an existing file with "always" succeeds and
  // leaves kErrorAlreadyExists as the last error.
  const bool always = disposition == File::kCreateAlways || disposition == File::kOpenAlways;
  SetLastErrorCode(always && where.exists ? kErrorAlreadyExists : kErrorSuccess);
  return std::make_unique<StoreFile>(fd, access, m_table, where.key);
}

bool ObjectStoreDriver::StoreUsage(uint64_t* used) {
  uint32_t error = 0;
  if (TestHooks::ShouldFail("ObjectStoreDriver::StoreUsage", &error)) return Fail(error);
  // Opened anew because m_rootFd is an O_PATH descriptor, which cannot be listed. AddFolderUsage
  // takes this one over and closes it.
  const int root = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return FailErrno();
  uint64_t total = 0;
  if (!AddFolderUsage(root, &total)) return false;
  *used = total;
  return true;
}

// The size is a fixed number given at construction, not that of the host's disk, and the used part
// is counted anew by walking the store each time freeBytes is asked for. Of 33,554,432 bytes with
// 30,000,000 used, 3,554,432 are free. A store that holds more than its size has 0 free, as the
// unsigned difference would wrap to a huge number. If counting fails, neither result is written.
bool ObjectStoreDriver::GetFreeSpace(uint64_t* totalBytes, uint64_t* freeBytes) {
  if (freeBytes) {
    uint64_t used = 0;
    if (!StoreUsage(&used)) return false;
    *freeBytes = used >= m_totalBytes ? 0 : m_totalBytes - used;
  }
  if (totalBytes) *totalBytes = m_totalBytes;
  return true;
}

}  // namespace platform::host
