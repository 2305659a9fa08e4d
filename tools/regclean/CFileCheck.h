#pragma once

#include <string>
#include <string_view>
#include <vector>

// Judges the files, folders and programs that registry entries name. A
// path that lies on a storage card that is not inserted cannot be judged:
// the entry may be sound once the card is back, so it is never called
// missing. Built once per scan: it reads the storage manager's card folder
// names when constructed.
class CFileCheck {
 public:
  enum Verdict { kExists, kMissing, kCannotVerify };

  CFileCheck();

  // The path as it stands.
  Verdict Find(std::string_view path) const;
  // The path, or else the name in \Windows, where the system looks for
  // libraries and programs named without a folder.
  Verdict FindWithWindows(std::string_view path) const;
  Verdict FindFolder(std::string_view path) const;
  // The program a command line starts: the text between its opening quote
  // and the next quote, or else the text up to the first space. Unquoted
  // program paths may hold spaces, so the longest prefix ending before a
  // space (or the whole command) that exists is taken before the program
  // is called missing. "%1" (documents that run themselves) always exists.
  // *program receives the program judged.
  Verdict FindProgram(std::string_view command, std::string* program) const;

  // Whether the path's first folder is not there and bears the name of a
  // storage card folder ("Storage Card", "Storage Card2", ...).
  bool IsOnAbsentCard(std::string_view path) const;
  // Whether the path is a file (not a folder) outside ROM.
  static bool IsOrdinaryFile(std::string_view path);

 private:
  Verdict Judge(bool bExists, std::string_view path) const;

  std::vector<std::string> m_cardFolders;
};
