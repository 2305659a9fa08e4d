#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "installer/desktop/CDriveMap.h"
#include "platform/host/registry/HostRegistry.h"

// The desktop computer that the installer and the application manager run
// on, kept in a desktop folder:
//   registry/   the desktop registry, one .reg hive per root
//   drives/     the drive map (see CDriveMap): c/ is drive C:, z links to
//               the host's root, so every host file has a desktop path
//   device      the connected handheld: a device folder, or a link to one
//   starts.log  one line per program started: process id, program and
//               arguments, tab-separated (\t, \n and \\ escaped)
class CDesktop {
 public:
  // The environment variable that names the desktop folder.
  static constexpr const char* kFolderVariable = "KLEMMICK_DESKTOP";

  // KLEMMICK_DESKTOP, or ".klemmick-desktop" in the user's home folder.
  static std::string FolderFromEnvironment();

  // Opens a desktop folder; a folder that is missing or empty becomes a new
  // desktop. nullptr with a message when the folder is something else or a
  // hive is malformed.
  [[nodiscard]] static std::unique_ptr<CDesktop> Open(const std::string& folder, std::string* error);

  const std::string& Folder() const { return m_folder; }
  platform::host::HostRegistry& Registry() { return *m_registry; }
  const CDriveMap& Drives() const { return m_drives; }
  // Host path of the connected device folder (it may be missing).
  std::string DeviceFolder() const;
  // The temporary folder as a desktop path ending with a backslash.
  std::string TempFolder() const;

  // Replaces %NAME% (any case) with the desktop's environment value; names
  // it does not know stay as they are.
  static std::string ExpandStrings(std::string_view text);

  // Starts a program given by desktop path with an argument list and does
  // not wait for it. The program finds this desktop through
  // KLEMMICK_DESKTOP. Every start is written to starts.log.
  [[nodiscard]] bool StartProcess(const std::string& program, const std::vector<std::string>& args, std::string* error);

 private:
  CDesktop(std::string folder, std::unique_ptr<platform::host::HostRegistry> registry);
  [[nodiscard]] static bool CreateNew(const std::string& folder, std::string* error);
  void RecordStart(int pid, const std::vector<std::string>& argv) const;

  std::string m_folder;
  std::unique_ptr<platform::host::HostRegistry> m_registry;
  CDriveMap m_drives;
};
