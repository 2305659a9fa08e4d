#pragma once

#include <string>
#include <string_view>

// What the modules that delete never offer nor delete: the program's own
// folder with everything in it (the program, its rule sets, sounds and
// help) and the log file, as they are when the object is made. Every path
// is compared in canonical form (platform::DevicePath::MakeCanonical), so
// any spelling of them is contained.
class CProtectedPaths {
 public:
  CProtectedPaths();
  bool Contains(std::string_view path) const;

 private:
  std::string m_strProgram;
  std::string m_strProgramFolder;  // empty for a program in the root
  std::string m_strLogFile;
};
