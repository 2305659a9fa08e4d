#pragma once

#include <string>
#include <string_view>

// Desktop paths ("C:\Program Files\App\app.exe") and the host files behind
// them. The map is a folder whose entries are named by drive letter: each
// is the root of its drive, a folder of its own or a link to a host folder.
// Names are matched as they are written; "." and ".." are refused, so a
// desktop path never leaves its drive.
class CDriveMap {
 public:
  explicit CDriveMap(std::string folder);

  // "X:\a\b" (or with forward slashes) to the host path below the root of
  // drive X. False for a path without drive letter and colon, a relative
  // path after them, a drive the map lacks, or a "." or ".." name.
  [[nodiscard]] bool ToHost(std::string_view desktopPath, std::string* hostPath) const;
  // The desktop path of a host file or folder (which need not exist yet):
  // on the drive whose root holds it, the most specific one when several
  // do. False when no drive holds it or a name holds a backslash.
  [[nodiscard]] bool ToDesktop(const std::string& hostPath, std::string* desktopPath) const;

 private:
  std::string m_folder;
};
