// klemmick-appmgr: the application manager of the desktop's device
// synchronisation software, as far as the installer needs it.
//
//   klemmick-appmgr --register          names this program in the desktop's
//                                       "App Paths" entry for the manager
//   klemmick-appmgr --connect DIR       connects the device folder DIR
//   klemmick-appmgr FILE.ini...         installs the packages into the
//                                       connected device
//
// The desktop is the one KLEMMICK_DESKTOP names (see CDesktop). An .ini
// path is a desktop path ("Z:\media\voltanic.ini") or a host path.

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "installer/appmgr/CAppManager.h"
#include "installer/appmgr/CAppPackage.h"
#include "installer/desktop/CDesktop.h"
#include "installer/desktop/DesktopKeys.h"
#include "installer/desktop/RegValues.h"
#include "platform/ErrorCodes.h"
#include "platform/host/description/DeviceFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "klemmick-appmgr: ";
constexpr const char* kUsage = "usage: klemmick-appmgr [--register] [--connect DEVICE_FOLDER] [FILE.ini ...]";

// Always returns false, so that the helpers below can report and leave in one statement.
bool Fail(const std::string& message) {
  std::cerr << kProgram << message << "\n";
  return false;
}

[[nodiscard]] bool Register(CDesktop& desktop) {
  std::string self;
  if (!desktop.Drives().ToDesktop(fs::read_symlink("/proc/self/exe").string(), &self))
    return Fail("this program has no path on the desktop");
  platform::host::HostRegistry& registry = desktop.Registry();
  platform::RegKey key = platform::kRegKeyNone;
  std::string error;
  if (registry.CreateKey(platform::kHKeyLocalMachine, kAppManagerKey, &key) != platform::kErrorSuccess)
    return Fail(std::string(kAppManagerKey) + ": cannot be created");
  const uint32_t result = WriteRegString(registry, key, "", self);
  registry.CloseKey(key);
  if (result != platform::kErrorSuccess || !registry.Flush(platform::kHKeyLocalMachine, &error))
    return Fail(error.empty() ? std::string(kAppManagerKey) + ": cannot be written" : error);
  std::cout << "registered " << self << "\n";
  return true;
}

// Replaces the desktop's device link with one to folder, atomically.
[[nodiscard]] bool Connect(CDesktop& desktop, const std::string& folder) {
  std::error_code ec;
  const fs::path target = fs::absolute(folder, ec);
  std::string error;
  if (!platform::host::DeviceFolder(target.string()).Check(&error)) return Fail(error);
  const fs::path link(desktop.DeviceFolder());
  if (fs::exists(fs::symlink_status(link, ec)) && !fs::is_symlink(fs::symlink_status(link, ec)))
    return Fail(link.string() + ": a device folder is there itself; move it away to connect another");
  const fs::path temporary = link.string() + ".new";
  fs::remove(temporary, ec);
  fs::create_directory_symlink(target, temporary, ec);
  if (!ec) fs::rename(temporary, link, ec);
  if (ec) return Fail(link.string() + ": " + ec.message());
  std::cout << "connected " << target.string() << "\n";
  return true;
}

[[nodiscard]] bool InstallPackage(CDesktop& desktop, const std::string& ini, std::unique_ptr<CAppManager>& manager) {
  // A path without a drive of the desktop is a host path already.
  std::string host;
  if (!desktop.Drives().ToHost(ini, &host)) host = ini;
  CAppPackage package;
  std::string error;
  if (!CAppPackage::Load(host, &package, &error)) return Fail(error);
  if (!manager) manager = CAppManager::Open(desktop.DeviceFolder(), &error);
  if (!manager) return Fail(error);
  if (!manager->Install(package, &error)) return Fail(package.strName + ": " + error);
  std::cout << "installed " << package.strName << " into \\Program Files\\" << package.strFolder << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage << "\n";
    return kExitUsage;
  }
  std::string error;
  std::unique_ptr<CDesktop> desktop = CDesktop::Open(CDesktop::FolderFromEnvironment(), &error);
  if (!desktop) {
    Fail(error);
    return kExitFailed;
  }
  // Arguments take effect in the order given, so --connect must stand before the packages meant
  // for that device. Each call stands left of "&& bOk" so that it runs even after an earlier
  // failure; one failure still makes the exit code 1.
  bool bOk = true;
  std::unique_ptr<CAppManager> manager;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--register") {
      bOk = Register(*desktop) && bOk;
    } else if (args[i] == "--connect" && i + 1 < args.size()) {
      bOk = Connect(*desktop, args[++i]) && bOk;
    } else if (args[i].starts_with("--")) {
      // A --connect without a folder after it ends up here as well. Arguments before this one have
      // already taken effect.
      std::cerr << kProgram << "unknown option " << args[i] << "\n" << kUsage << "\n";
      return kExitUsage;
    } else {
      bOk = InstallPackage(*desktop, args[i], manager) && bOk;
    }
  }
  return bOk ? 0 : kExitFailed;
}
