/*
 * Write builds its temporary file's name from TemporaryPrefix plus six random characters, and
 * RemoveLeftovers recognises leftovers by that same prefix and length, so the two must change
 * together. A failure before the rename leaves the target untouched and unlinks the temporary
 * file. SyncFolder comes last because the new name is durable only once its folder is synced.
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

// The temporary file of a write: ".<name>." and mkstemp's six characters.
constexpr std::string_view kTemporaryTemplate = "XXXXXX";

std::string TemporaryPrefix(const std::filesystem::path& target) { return "." + target.filename().string() + "."; }

// Loops because write may take fewer bytes than asked; a call that a signal interrupts is retried,
// and empty content succeeds without a call.
[[nodiscard]] bool WriteAll(int fd, std::string_view content) {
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
  // The folder must be the target's own, since rename cannot cross file systems; a bare name such
  // as a.txt gives ".".
  const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
  std::string temp = folder + "/" + TemporaryPrefix(target) + std::string(kTemporaryTemplate);
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *error = fmt::format("{}: cannot create a temporary file: {}", path, std::strerror(errno));
    return false;
  }
  ::fchmod(fd, 0644);
  const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
  // close may change errno, so the cause of a failed write or fsync is kept for the message.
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

void AtomicFile::RemoveLeftovers(const std::string& path) {
  const std::filesystem::path target(path);
  const std::string prefix = TemporaryPrefix(target);
  // For a.txt the prefix ".a.txt." has 7 characters, so a leftover has exactly 13; longer names
  // that share the prefix stay.
  const size_t length = prefix.size() + kTemporaryTemplate.size();
  std::error_code ec;
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == length && name.starts_with(prefix) && entry.is_regular_file(ec))
      std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace platform::host
