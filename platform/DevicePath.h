#pragma once

#include <string>
#include <string_view>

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
  // without regard to case.
  static bool WildMatch(std::string_view name, std::string_view mask);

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
