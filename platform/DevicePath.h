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
  static bool PathMatch(std::string_view path, std::string_view base, bool bWithSubfolders);
  // '*' stands for any run of characters, '?' for one; letters compare
  // without regard to case.
  static bool WildMatch(std::string_view name, std::string_view mask);

  static std::string StripTrailingBackslash(std::string_view path);
  // folder, a backslash unless folder ends in one, and name.
  static std::string JoinPath(std::string_view folder, std::string_view name);
  static std::string GetFileNamePart(std::string_view path);
  static std::string GetRootFolder(std::string_view path);
  static std::string GetPathBelowRoot(std::string_view path);
  static std::string GetParentFolder(std::string_view path);
  static std::string MakeValidFileName(std::string_view name);
};

}  // namespace platform
