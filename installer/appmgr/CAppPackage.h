#pragma once

#include <string>
#include <vector>

#include "installer/appmgr/CIniFile.h"

// A package as its .ini file describes it:
//
//   [Package]
//   Name=Quarrendale Klemmick   the installation's name on the device
//   Folder=Klemmick             its folder below \Program Files
//   Source=Klemmick             the folder of its files, beside the .ini
//   Program=Klemmick.exe        optional: a listed file for the start menu
//   Shortcut=Klemmick           the start-menu entry (default: Folder)
//   Once=Software\Quarrendale\Klemmick\InstalledOnce
//                               with [Once]: the key (below HKEY_LOCAL_MACHINE)
//                               that records the files of [Once] installed
//   [Folders]                   optional: folders to make, one a line
//   Help
//   [Files]                     the files, one a line, each below Source
//   Klemmick.exe                and below the installation folder alike
//   Sounds\Launch.wav
//   [Once]                      optional: files installed only once, which
//   FSCRules\Temporary files.fsc are the owner's from then on
//
// Names and relative paths (backslash-separated) are checked so that
// nothing can reach outside the source or the installation folder.
class CAppPackage {
 public:
  // Reads and checks an .ini file given by host path. false with
  // "file:line: reason" (or "file: reason") when it is not a package.
  [[nodiscard]] static bool Load(const std::string& iniPath, CAppPackage* package, std::string* error);
  // The same on a parsed file; sourceName names it in messages.
  [[nodiscard]] static bool FromIni(const CIniFile& ini, const std::string& sourceName, CAppPackage* package,
                                    std::string* error);

  std::string strName;
  std::string strFolder;
  std::string strSource;  // host path of the source folder (after Load)
  std::string strProgram;
  std::string strShortcut;
  std::string strOnceKey;
  std::vector<std::string> folders;
  std::vector<std::string> files;
  std::vector<std::string> onceFiles;
};
