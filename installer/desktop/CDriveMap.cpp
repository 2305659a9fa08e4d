/*
 * Translates paths between the desktop's drive letters and the host. Each drive is an entry named
 * by one lowercase letter in the map's folder, either a folder or a link to one, and is looked up
 * afresh on each call. ToHost appends the names of a desktop path to its drive's entry, while
 * ToDesktop resolves links and looks for the drive whose root lies closest above the host path.
 * Both set their result only when they succeed.
 */
#include "installer/desktop/CDriveMap.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The drive letter of "X:" followed by nothing or a separator; 0 otherwise.
char DriveLetter(std::string_view path) {
  if (path.size() < 2 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') return 0;
  // "C:" and "C:\x" name a drive, but "C:x" does not.
  if (path.size() > 2 && !IsSeparator(path[2])) return 0;
  return static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
}

// Host path of a folder with its links resolved; empty when it is missing.
fs::path ResolvedFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path resolved = fs::canonical(folder, ec);
  return ec || !fs::is_directory(resolved, ec) ? fs::path() : resolved;
}

// The names of path below root, or false when path does not lie there.
[[nodiscard]] bool RelativeNames(const fs::path& path, const fs::path& root, std::string* names) {
  auto p = path.begin();
  // Whole names are compared, so /data/ab does not lie below /data/a. What remains after the root
  // becomes the result: /data/a/b/c below /data/a gives \b\c.
  for (auto r = root.begin(); r != root.end(); ++r, ++p)
    if (p == path.end() || *p != *r) return false;
  names->clear();
  for (; p != path.end(); ++p) {
    const std::string name = p->string();
    // A trailing slash shows up as an empty last name.
    if (name.empty()) continue;
    // ToHost would split such a name in two, so the path has no desktop form.
    if (name.find('\\') != std::string::npos) return false;
    *names += "\\" + name;
  }
  return true;
}

}  // namespace

CDriveMap::CDriveMap(std::string folder) : m_folder(std::move(folder)) {}

bool CDriveMap::ToHost(std::string_view desktopPath, std::string* hostPath) const {
  const char letter = DriveLetter(desktopPath);
  if (letter == 0) return false;
  fs::path host = fs::path(m_folder) / std::string(1, letter);
  std::error_code ec;
  if (!fs::is_directory(host, ec)) return false;
  desktopPath.remove_prefix(2);
  while (!desktopPath.empty()) {
    while (!desktopPath.empty() && IsSeparator(desktopPath.front())) desktopPath.remove_prefix(1);
    size_t end = 0;
    while (end < desktopPath.size() && !IsSeparator(desktopPath[end])) ++end;
    const std::string_view name = desktopPath.substr(0, end);
    // Refusing ".." keeps the names from climbing above the drive's entry. A NUL would end the
    // path early in the host's system calls.
    if (name == "." || name == ".." || name.find('\0') != std::string_view::npos) return false;
    if (!name.empty()) host /= std::string(name);
    desktopPath.remove_prefix(end);
  }
  *hostPath = host.string();
  return true;
}

bool CDriveMap::ToDesktop(const std::string& hostPath, std::string* desktopPath) const {
  std::error_code ec;
  // Links are resolved here and in each root, so both sides compare in the same form. The last
  // names of the path need not exist.
  const fs::path path = fs::weakly_canonical(fs::absolute(hostPath, ec), ec);
  if (ec) return false;
  size_t bestDepth = 0;
  bool found = false;
  for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
    const std::string letter = entry.path().filename().string();
    if (letter.size() != 1 || !std::islower(static_cast<unsigned char>(letter[0]))) continue;
    const fs::path root = ResolvedFolder(entry.path());
    const size_t depth = static_cast<size_t>(std::distance(root.begin(), root.end()));
    std::string names;
    // The deepest root wins whatever order the entries come in: with z at / (depth 1) and c at
    // /data/c (depth 3), /data/c/x becomes C:\x, not Z:\data\c\x.
    if (root.empty() || (found && depth <= bestDepth) || !RelativeNames(path, root, &names)) continue;
    *desktopPath = std::string(1, static_cast<char>(std::toupper(letter[0]))) + ":" + (names.empty() ? "\\" : names);
    bestDepth = depth;
    found = true;
  }
  return found;
}
