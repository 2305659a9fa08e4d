#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "installer/appmgr/CAppPackage.h"
#include "platform/host/registry/HostRegistry.h"

// Installs packages into a device folder, as the application manager does
// on a connected handheld: the files under \Program Files\<Folder>, a
// start-menu entry for the program, and the installation record
// HKEY_LOCAL_MACHINE\Software\Apps\<Name> with "Instl" 1, "InstallDir" and
// the program as "CmdFile".
//
// The files a package installs once (its [Once] section) are written only
// while its record key does not name them, and never over a file of the
// same name; the key names them afterwards.
//
// The device folder is read and written as the device does it (its layout,
// description, path rules and shortcut text): the object store's names
// compare without regard to case, so existing folders are reused whatever
// their case, and of two host spellings of one name the one the device
// finds is used. Paths the device would refuse are refused, and so are
// links inside the object store: the device does not see through them, and
// writing through one would reach outside the device. Files are replaced
// atomically. The device program may run on the device folder meanwhile:
// the registry keeps the changes of both.
class CAppManager {
 public:
  // Opens a device folder; nullptr with a message when it is not one or
  // its description or registry is malformed.
  [[nodiscard]] static std::unique_ptr<CAppManager> Open(const std::string& deviceFolder, std::string* error);

  // Checks that every file of the package can be read, then installs it.
  // Nothing is written when a source file is missing.
  [[nodiscard]] bool Install(const CAppPackage& package, std::string* error);

 private:
  CAppManager(std::string storeFolder, uint32_t codePage, std::unique_ptr<platform::host::HostRegistry> registry);

  // What HostPath makes of the folders on the way: the parents of a file,
  // or the whole path as a folder.
  enum Make { kMakeParents, kMakeFolder };
  // The host path of a device path: existing names found as the device
  // finds them, missing folders made.
  [[nodiscard]] bool HostPath(const std::string& devicePath, Make make, std::string* hostPath,
                              std::string* error) const;
  [[nodiscard]] bool WriteFile(const std::string& devicePath, std::string_view content, std::string* error) const;
  [[nodiscard]] bool WriteFileOnce(const std::string& devicePath, std::string_view content, std::string* error) const;
  [[nodiscard]] bool WriteRecord(const CAppPackage& package, const std::string& installDir, std::string* error);

  std::string m_storeFolder;
  uint32_t m_codePage;
  std::unique_ptr<platform::host::HostRegistry> m_registry;
};
