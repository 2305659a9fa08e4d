#pragma once

#include <string>
#include <string_view>

namespace platform::host {

// Replaces a host file so that it is either wholly old or wholly new, even
// across a crash: the content goes to a temporary file in the same folder,
// which is synced and renamed over the target; then the folder is synced.
class AtomicFile {
 public:
  [[nodiscard]] static bool Write(const std::string& path, std::string_view content, std::string* error);
  // Makes the names a folder holds (after a rename into it) durable.
  static void SyncFolder(const std::string& folder);
  // Removes the temporary files that writes of path left behind when their
  // program was killed. Only for a caller that holds the lock every writer
  // of path takes: a live writer's temporary file looks just the same.
  static void RemoveLeftovers(const std::string& path);
};

}  // namespace platform::host
