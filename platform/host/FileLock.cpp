/*
 * Takes an exclusive flock on a folder or file by polling, so that the wait can end at a deadline.
 * Acquire tries without blocking until it gets the lock or runs out of patience. Only success
 * stores the descriptor, which Release and the destructor close.
 */
#include "platform/host/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

namespace platform::host {

namespace {

constexpr std::chrono::milliseconds kRetryPause{2};

}  // namespace

FileLock::~FileLock() { Release(); }

bool FileLock::Acquire(const std::string& path, std::string* error, bool* pbBusy) {
  // An earlier lock is given up first, even if this call then fails.
  Release();
  if (pbBusy) *pbBusy = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = fmt::format("{}: cannot open the lock: {}", path, std::strerror(errno));
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + m_patience;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // The deadline is looked at after a failed try, so even a patience of zero makes one attempt.
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      const bool bBusy = errno == EWOULDBLOCK;
      *error = bBusy ? fmt::format("{}: held by another program for more than {} ms", path, m_patience.count())
                     : fmt::format("{}: cannot lock: {}", path, std::strerror(errno));
      if (pbBusy) *pbBusy = bBusy;
      ::close(fd);
      return false;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  m_fd = fd;
  return true;
}

void FileLock::Release() {
  if (m_fd < 0) return;
  ::close(m_fd);  // closing the only descriptor drops the lock
  m_fd = -1;
}

}  // namespace platform::host
