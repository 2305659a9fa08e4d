/*
 * Writes a host file by way of a temporary sibling, so that a failure before the rename leaves the
 * target untouched and the temporary file is removed.
 */
#include "platform/host/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "platform/TestHooks.h"

namespace platform::host {

namespace {

// write may take only part of the data, so the loop goes on with the rest. An interrupted call is
// repeated; a result of 0 counts as failure, which avoids looping forever.
bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

void AtomicFile::SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool AtomicFile::Write(const std::string& path, std::string_view content, std::string* error) {
  uint32_t hookError = 0;
  if (TestHooks::ShouldFail("AtomicFile::Write", &hookError)) {
    *error = fmt::format("{}: write refused (test hook)", path);
    return false;
  }
  const std::filesystem::path target(path);
  const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
  // The file must be in the target's folder because rename cannot cross file systems. mkstemp
  // fills in the X characters in place, so temp then holds the real name.
  std::string temp = folder + "/." + target.filename().string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *error = fmt::format("{}: cannot create a temporary file: {}", path, std::strerror(errno));
    return false;
  }
  ::fchmod(fd, 0644);
  const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
  // Saved at once because close may overwrite errno before the message is built.
  const int savedErrno = errno;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    *error = fmt::format("{}: cannot write: {}", path, std::strerror(written ? errno : savedErrno));
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

}  // namespace platform::host
