#pragma once

#include <QString>

class QWidget;

#include <string>
#include <string_view>

#include "installer/desktop/CDesktop.h"
#include "installer/setup/CSetupStrings.h"
#include "installer/setup/SetupPackages.h"

// The installer's work on the desktop: the uninstall entry, the search for
// the application manager, handing it the chosen packages' .ini files, and
// the uninstaller's start. The pages are the caller's; failures come back
// as the text to show.
//
// The installation folder is the folder of the installer program itself,
// whatever the current folder is: the .ini files and the uninstaller lie
// beside it.
class CSetup {
 public:
  // Where the application manager is when the registry does not say.
  static constexpr const char* kDefaultAppManager = "C:\\Program Files\\Microsoft ActiveSync\\CEAPPMGR.EXE";
  // Where the installation folder is when the uninstall entry does not say.
  static constexpr const char* kDefaultInstallDir = "c:\\Program Files\\Halvorix\\Voltanic PPC";

  // installer is the host path of the installer program.
  CSetup(CDesktop& desktop, const std::string& installer, const CSetupStrings& strings);

  // Creates or opens the uninstall entry and writes its nine values in
  // order, then flushes the hive. False with a message when it cannot.
  [[nodiscard]] bool WriteUninstallEntry(std::string* error);

  // Looks the application manager up: the default value of its "App Paths"
  // key, else kDefaultAppManager.
  void FindAppManager();
  const std::string& AppManager() const { return m_strAppManager; }

  // Starts the application manager, without waiting, with the .ini paths
  // of the ticked optional packages and the lead package in install order.
  // False with the text to show when the installation folder has no
  // desktop path, an .ini file is missing (nothing is started then) or the
  // manager cannot be started.
  [[nodiscard]] bool Install(const PackageChoice& install, QString* failure);
  // The installation as the user sees it: the notice, Install, and the
  // failure when there is one, in message boxes over pParent.
  [[nodiscard]] bool RunInstallation(const PackageChoice& install, QWidget* pParent);

  // Copies the uninstaller from the folder the uninstall entry names into a
  // new private folder in the temporary folder and starts it from there.
  // False with the text to show when the copy or the start fails.
  [[nodiscard]] bool RunUninstaller(QString* failure);

  // folder, a backslash unless folder ends with one, and name.
  static std::string JoinDesktopPath(std::string_view folder, std::string_view name);
  // The manager's path in a registry value: expanded when the value is
  // expandable, the path inside the quotes when it is quoted.
  static std::string ManagerPathFromValue(std::string_view value, uint32_t type);

 private:
  std::string IniName(const SetupPackage& package) const;
  // Copies the uninstaller into a new private folder (host path) in the
  // temporary folder; nothing is left behind when it fails.
  [[nodiscard]] bool CopyUninstaller(const std::string& source, std::string* privateFolder, QString* failure);

  CDesktop& m_desktop;
  std::string m_strFolder;       // host path of the installation folder
  std::string m_strProgramName;  // file name of the installer program
  const CSetupStrings& m_strings;
  std::string m_strAppManager;
};
