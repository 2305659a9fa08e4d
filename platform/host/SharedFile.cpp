/*
 * Reads and replaces one host file that several programs write. Read keeps the stamp of the
 * version it returned; Replace, under the folder lock, compares it with the stamp the file has now
 * and hands build the current content when they differ or the file is no longer held. After a
 * successful write the new stamp is the reference for the next Replace.
 */
#include "platform/host/SharedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/host/AtomicFile.h"
#include "platform/host/FileLock.h"

namespace platform::host {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

}  // namespace

SharedFile::Stamp SharedFile::StampOf(const struct stat& st) {
  return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * kNanosecondsPerSecond + st.st_mtim.tv_nsec};
}

SharedFile::Stamp SharedFile::StampOf(const std::string& path) {
  struct stat st;
  // A failed stat gives the default stamp, the same one ReadNow leaves for a missing file, so a
  // file still absent counts as unchanged.
  if (::stat(path.c_str(), &st) != 0) return Stamp{};
  return StampOf(st);
}

bool SharedFile::ReadNow(std::string* content, bool* pbMissing, Stamp* stamp, std::string* error) const {
  content->clear();
  *pbMissing = false;
  *stamp = Stamp{};
  const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    *pbMissing = true;
    return true;
  }
  // The stamp comes from the open descriptor, so it belongs to the bytes read below even if the
  // path is replaced meanwhile.
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    *error = fmt::format("{}: cannot read: {}", m_path, std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  }
  char buffer[65536];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) content->append(buffer, static_cast<size_t>(n));
  const int savedErrno = errno;
  ::close(fd);
  if (n < 0) {
    *error = fmt::format("{}: cannot read: {}", m_path, std::strerror(savedErrno));
    return false;
  }
  *stamp = StampOf(st);
  return true;
}

bool SharedFile::Read(std::string* content, bool* pbMissing, std::string* error) {
  FileLock lock;
  std::string unlocked;
  // The lock only serves the cleanup: without it the read goes on, and the lock's message is
  // dropped.
  if (lock.Acquire(m_lockFolder, &unlocked)) AtomicFile::RemoveLeftovers(m_path);
  Stamp stamp;
  if (!ReadNow(content, pbMissing, &stamp, error)) return false;
  m_stamp = stamp;
  m_bHeld = true;
  return true;
}

bool SharedFile::Replace(const Build& build, std::string* error, bool* pbBusy) {
  FileLock lock;
  if (!lock.Acquire(m_lockFolder, error, pbBusy)) return false;
  std::string current;
  const bool bChanged = !m_bHeld || !(StampOf(m_path) == m_stamp);
  if (bChanged) {
    bool bMissing = false;
    Stamp ignored;
    if (!ReadNow(&current, &bMissing, &ignored, error)) return false;
  }
  std::string content;
  if (!build(bChanged ? &current : nullptr, &content, error) || !AtomicFile::Write(m_path, content, error))
    return false;
  m_stamp = StampOf(m_path);
  m_bHeld = !bChanged;
  return true;
}

}  // namespace platform::host
