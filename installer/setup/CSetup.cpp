/*
 * Registers the uninstall entry, hands the packages to the application manager and starts the
 * uninstaller. Files are checked and copied through host paths, while the registry and the started
 * programs get desktop paths; the drive map links the two. The application manager's path is empty
 * until FindAppManager has run, so that call has to come before Install. RunUninstaller reads back
 * the InstallDir value that WriteUninstallEntry stores.
 */
#include "installer/setup/CSetup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "installer/desktop/DesktopKeys.h"
#include "installer/desktop/RegValues.h"
#include "installer/setup/CSetupMessageBox.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;

namespace {

// The values of the uninstall entry that do not depend on the folder.
constexpr const char* kContact = "support@halvorix.example";
constexpr const char* kDisplayName = "Voltanic (Pocket PC) from Halvorix";
constexpr const char* kHelpLink = "https://www.halvorix.example/voltanic/";
constexpr const char* kPublisher = "Halvorix";
constexpr const char* kUrlInfoAbout = "https://www.halvorix.example/";
constexpr const char* kUrlUpdateInfo = "https://www.halvorix.example/voltanic/help/";

// The leading space separates the switch from the quoted program path in UninstallString.
constexpr const char* kUninstallSwitch = " -u";
// The private folder of an uninstaller copy, made unique by mkdtemp.
constexpr const char* kUninstallerFolderPattern = "HXPC.XXXXXX";

// The order in which the application manager gets the packages: each
// optional package by its index in the choice, -1 for the lead package.
constexpr int kLead = -1;
// The numbers index both PackageChoice and kOptionalPackages, so reordering those packages means
// changing this list too. With packages 0 and 2 ticked the order is 0, lead, 2; with none ticked
// the lead package still goes.
constexpr int kInstallOrder[] = {0, 1, kLead, 2};

std::vector<const SetupPackage*> InstallOrder(const PackageChoice& install) {
  std::vector<const SetupPackage*> order;
  for (int index : kInstallOrder) {
    if (index == kLead)
      order.push_back(&kLeadPackage);
    else if (install[index])
      order.push_back(&kOptionalPackages[index]);
  }
  return order;
}

}  // namespace

// The desktop and the strings are kept as references and must outlive this object.
CSetup::CSetup(CDesktop& desktop, const std::string& installer, const CSetupStrings& strings)
    : m_desktop(desktop),
      m_strFolder(fs::path(installer).parent_path().string()),
      m_strProgramName(fs::path(installer).filename().string()),
      m_strings(strings) {}

std::string CSetup::JoinDesktopPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // ToDesktop returns "C:\" for a drive's root but "C:\App" for a folder, so only the second needs
  // a backslash added.
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + std::string(name);
}

// Expansion comes first, so a quote that a variable brings in is handled as well. An unquoted
// value is taken whole, including anything after the program's name.
std::string CSetup::ManagerPathFromValue(std::string_view value, uint32_t type) {
  std::string path = type == platform::kRegExpandSz ? CDesktop::ExpandStrings(value) : std::string(value);
  if (!path.empty() && path.front() == '"') {
    const size_t close = path.find('"', 1);
    // close is an index in the quoted text, so the length without the opening quote is close - 1:
    // for "ab" -x the closing quote is at 3 and two characters are taken. Without a closing quote
    // the rest of the text is the path.
    path = path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return path;
}

bool CSetup::WriteUninstallEntry(std::string* error) {
  std::string folder;
  // Done before the registry is touched, so a folder without a desktop path creates no key.
  if (!m_desktop.Drives().ToDesktop(m_strFolder, &folder)) {
    *error = m_strFolder + ": the installation folder has no path on the desktop";
    return false;
  }
  const std::string icon = JoinDesktopPath(folder, m_strProgramName);
  // Only the folder and the two values built from the program's path vary between installations.
  // The path in UninstallString is quoted because folder names may hold spaces.
  const std::pair<const char*, std::string> values[] = {
      {"InstallDir", folder},
      {"Contact", kContact},
      {"DisplayIcon", icon},
      {"DisplayName", kDisplayName},
      {"HelpLink", kHelpLink},
      {"Publisher", kPublisher},
      {"UninstallString", "\"" + icon + "\"" + kUninstallSwitch},
      {"UrlInfoAbout", kUrlInfoAbout},
      {"UrlUpdateInfo", kUrlUpdateInfo},
  };
  platform::host::HostRegistry& registry = m_desktop.Registry();
  platform::RegKey key = platform::kRegKeyNone;
  uint32_t result = registry.CreateKey(platform::kHKeyLocalMachine, kUninstallKey, &key);
  // The first failure skips the remaining values, but those already written stay in the key.
  for (const auto& [name, text] : values)
    if (result == platform::kErrorSuccess) result = WriteRegString(registry, key, name, text);
  if (key != platform::kRegKeyNone) registry.CloseKey(key);
  if (result != platform::kErrorSuccess) {
    *error = std::string(kUninstallKey) + ": cannot write the uninstall entry";
    return false;
  }
  return registry.Flush(platform::kHKeyLocalMachine, error);
}

void CSetup::FindAppManager() {
  std::string value;
  uint32_t type = 0;
  m_strAppManager.clear();
  // The empty name asks for the key's default value. A missing, non-string or empty value leads to
  // kDefaultAppManager below.
  if (ReadRegString(m_desktop.Registry(), platform::kHKeyLocalMachine, kAppManagerKey, "", &value, &type))
    m_strAppManager = ManagerPathFromValue(value, type);
  if (m_strAppManager.empty()) m_strAppManager = kDefaultAppManager;
}

// The string table may name another .ini file for the current language; without such an entry the
// package's own name is used.
std::string CSetup::IniName(const SetupPackage& package) const {
  const QString name = m_strings.Load(package.nIniString);
  return name.isEmpty() ? package.strIniName : name.toStdString();
}

bool CSetup::Install(const PackageChoice& install, QString* failure) {
  std::string folder;
  if (!m_desktop.Drives().ToDesktop(m_strFolder, &folder)) {
    *failure = m_strings.Load(kStringFailed);
    return false;
  }
  std::vector<std::string> iniFiles;
  for (const SetupPackage* package : InstallOrder(install)) {
    const std::string name = IniName(*package);
    iniFiles.push_back(JoinDesktopPath(folder, name));
    std::error_code ec;
    // Each file is looked up by its host path, but the message shows the desktop path just added
    // to the list. All files are checked before the manager starts, so a missing one means that no
    // package is handed over.
    if (!fs::is_regular_file(fs::path(m_strFolder) / name, ec)) {
      *failure = m_strings.Load(kStringMissingIni).arg(QString::fromStdString(iniFiles.back()));
      return false;
    }
  }
  std::string error;
  if (!m_desktop.StartProcess(m_strAppManager, iniFiles, &error)) {
    *failure = m_strings.Load(kStringFailed);
    return false;
  }
  return true;
}

// The notice is shown before anything is checked or started. The result tells the caller whether
// the manager was started, not whether the packages were installed.
bool CSetup::RunInstallation(const PackageChoice& install, QWidget* pParent) {
  const QString title = m_strings.Load(kStringBoxTitle);
  CSetupMessageBox::Show(QMessageBox::Warning, title, m_strings.Load(kStringNotice), pParent);
  QString failure;
  if (Install(install, &failure)) return true;
  CSetupMessageBox::Show(QMessageBox::Critical, title, failure, pParent);
  return false;
}

// source is a desktop path, while privateFolder receives a host path and is set only on success.
bool CSetup::CopyUninstaller(const std::string& source, std::string* privateFolder, QString* failure) {
  const auto fail = [&](const std::string& reason) {
    *failure = m_strings.Load(kStringCopyUninstallerFailed)
                   .arg(QString::fromStdString(source), QString::fromStdString(reason));
    return false;
  };
  std::string sourceHost;
  std::string tempHost;
  if (!m_desktop.Drives().ToHost(source, &sourceHost)) return fail("no such drive or path on this desktop");
  if (!m_desktop.Drives().ToHost(m_desktop.TempFolder(), &tempHost))
    return fail("the temporary folder has no place on this desktop");
  std::error_code ec;
  fs::create_directories(tempHost, ec);
  std::string folder = (fs::path(tempHost) / kUninstallerFolderPattern).string();
  // mkdtemp replaces the X characters inside folder itself, so the string holds the real name
  // afterwards. The test of ec comes first, so it is not called when the temporary folder could
  // not be made.
  if (ec || !::mkdtemp(folder.data())) return fail("cannot make a folder in the temporary folder");
  const fs::path target = fs::path(folder) / kUninstallerName;
  fs::copy_file(sourceHost, target, ec);
  // The copy takes over the source's permissions, which may lack the right to execute.
  if (!ec) fs::permissions(target, fs::perms::owner_all, ec);
  if (ec) {
    // The message is taken before the clean-up, because remove_all overwrites ec.
    const std::string reason = ec.message();
    fs::remove_all(folder, ec);
    return fail(reason);
  }
  *privateFolder = folder;
  return true;
}

bool CSetup::RunUninstaller(QString* failure) {
  std::string folder;
  if (!ReadRegString(m_desktop.Registry(), platform::kHKeyLocalMachine, kUninstallKey, "InstallDir", &folder) ||
      folder.empty())
    folder = kDefaultInstallDir;
  std::string privateFolder;
  if (!CopyUninstaller(JoinDesktopPath(folder, kUninstallerName), &privateFolder, failure)) return false;
  // Rebuilds the desktop path of the copy from the last name of its host folder. This holds
  // because CopyUninstaller creates that folder directly inside TempFolder.
  const std::string copy = JoinDesktopPath(
      JoinDesktopPath(m_desktop.TempFolder(), fs::path(privateFolder).filename().string()), kUninstallerName);
  std::string error;
  if (!m_desktop.StartProcess(copy, {}, &error)) {
    std::error_code ec;
    // Only a failed start removes the folder; after a successful one it must stay, since the
    // program was started from it.
    fs::remove_all(privateFolder, ec);
    *failure =
        m_strings.Load(kStringStartUninstallerFailed).arg(QString::fromStdString(copy), QString::fromStdString(error));
    return false;
  }
  return true;
}
