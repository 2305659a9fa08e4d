#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/ProtectedPaths.h"

// The files that a registry cleanup finding must never offer for deletion,
// read when the object is made: the program's own (CProtectedPaths),
// everything below an installed application's InstallDir, and every path
// that a value of an installed application's record names. Paths compare
// in canonical form, without regard to case.
class CFilesInUse {
 public:
  // installed: the names of the applications whose record under
  // HKEY_LOCAL_MACHINE\Software\Apps says they are installed.
  explicit CFilesInUse(const std::vector<std::string>& installed);

  // path: canonical (platform::DevicePath::MakeCanonical). The record of
  // the application named by except does not count: it is the record
  // being judged (a broken installation still says it is installed).
  bool Contains(std::string_view path, std::string_view except) const;

 private:
  struct Record {
    std::string strApplication;
    std::vector<std::string> folders;  // its InstallDir
    std::vector<std::string> files;    // the other paths it names
  };
  void ReadRecord(const std::string& application);

  CProtectedPaths m_program;
  std::vector<Record> m_records;
};
