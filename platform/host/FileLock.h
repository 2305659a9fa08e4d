#pragma once

#include <chrono>
#include <string>

namespace platform::host {

// An exclusive lock that the programs sharing one device folder take on a
// host folder (flock) before they read, change and replace the files it
// guards; locking the folder itself leaves no lock file for anyone to see
// or delete. Acquiring waits while another program holds it, up to
// kPatience, so a program that hangs with the lock makes the others fail
// with a message instead of hanging too. The lock goes with Release, the
// destructor, or the end of the process.
class FileLock {
 public:
  static constexpr std::chrono::milliseconds kPatience{20000};

  explicit FileLock(std::chrono::milliseconds patience = kPatience) : m_patience(patience) {}
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Locks path, an existing folder (or file). false with "path: reason"
  // when it cannot be opened or stays held by another program for the
  // patience; *pbBusy then tells the latter.
  [[nodiscard]] bool Acquire(const std::string& path, std::string* error, bool* pbBusy = nullptr);
  void Release();
  bool Held() const { return m_fd >= 0; }

 private:
  std::chrono::milliseconds m_patience;
  int m_fd = -1;
};

}  // namespace platform::host
