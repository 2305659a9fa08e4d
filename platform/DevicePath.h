#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Device paths ("\\Storage Card\\Photos\\a.jpg": backslashes, one root,
// each mounted volume a folder of the root) and the wildcard masks of folder
// listings. Pure text work: nothing here asks the file system. Names and
// paths compare without regard to case unless said otherwise.
class DevicePath {
 public:
  // How MakeCanonical takes a path that does not start with a separator.
  enum class Relative {
    kFromRoot,  // from "\", as the device has no current folder
    kRefused,   // where only a full path has a meaning
  };

  // The one form in which paths from outside are kept and compared:
  // backslashes only, one leading backslash, no empty or "." names, no
  // trailing backslash (the root is "\" alone), and a ".." name taking
  // away the name before it. "/Temp//Keep/", "Temp\.\Keep" and
  // "\Temp\Keep\" are all "\Temp\Keep". false, and canonical left as it
  // was, for an empty path, a ".." that climbs above "\", and a relative
  // path where relative paths are refused. Case is kept: compare the
  // results with PathMatch (or EqualsNoCase).
  [[nodiscard]] static bool MakeCanonical(std::string_view path, Relative relative, std::string* canonical);
  // MakeCanonical's result, or "" where it refuses the path: for callers
  // to whom an empty path already means "no path" (it names nothing and
  // matches nothing).
  static std::string CanonicalOrEmpty(std::string_view path, Relative relative);
  // Whether a path is in that form already, as the paths a walk joins are.
  static bool IsCanonical(std::string_view path);
  static bool IsRelative(std::string_view path);

  static bool PathMatch(std::string_view path, std::string_view base, bool bWithSubfolders);
  // '*' stands for any run of characters, '?' for one; letters compare
  // without regard to case. The masks of the modules: rule sets, the FAT
  // engine's searches, the defragmenter's items.
  static bool WildMatch(std::string_view name, std::string_view mask);
  // The patterns of the device's folder listings: WildMatch, except that
  // "*.*" matches every name and a pattern ending in ".*" also matches the
  // name without a dot ("readme.*" matches "readme").
  static bool FindPatternMatch(std::string_view name, std::string_view pattern);

  // The names of a device path ("\a\b", "\a\b\", "a\b"; '/' also
  // separates) as the file services take it apart. Empty names and "." are
  // dropped. Returns kErrorSuccess, or kErrorBadPathname for a ".." name and
  // kErrorInvalidName for a name the device does not allow (control
  // characters, < > : " | ? *, only dots, longer than 255 UTF-16 units);
  // names is then empty or partly filled. With allowWildcards the last name
  // may hold * and ?.
  [[nodiscard]] static uint32_t SplitNames(std::string_view path, std::vector<std::string>* names,
                                           bool allowWildcards = false);
  // Whether a host name is one name of the device: SplitNames would take it
  // as it is, without wildcards.
  static bool IsDeviceName(std::string_view name);

  static std::string StripTrailingBackslash(std::string_view path);
  // folder, a backslash unless folder ends in one, and name.
  static std::string JoinPath(std::string_view folder, std::string_view name);
  // The same into *path, whose room is used again: for a path per item.
  static void JoinPath(std::string_view folder, std::string_view name, std::string* path);
  static std::string GetFileNamePart(std::string_view path);
  static std::string GetRootFolder(std::string_view path);
  static std::string GetPathBelowRoot(std::string_view path);
  static std::string GetParentFolder(std::string_view path);
  static std::string MakeValidFileName(std::string_view name);
};

}  // namespace platform
