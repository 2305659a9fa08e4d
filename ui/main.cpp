#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/AppLog.h"
#include "boot/BootSequence.h"
#include "platform/FileSystem.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/DeviceFactory.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "ui/launcher/CKlemmickDlg.h"

namespace {

constexpr const char* kDemoDevice = "demo-device";
constexpr const char* kLogName = "\\Klemmick.log";
constexpr int kExitError = 2;

using platform::host::DeviceFolder;
using platform::host::HostDevice;

const char* const kUsage =
    "usage: klemmick [--device DIR] [--help]\n"
    "Starts the launcher on the emulated handheld in DIR; without --device on the\n"
    "demo device \"demo-device\" in the current folder, created when it is missing.\n";

// One variable that is set and not empty is enough; a variable set to an empty text counts as
// unset.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

[[nodiscard]] bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") return true;
  return false;
}

// "--device DIR" or "--device=DIR"; false for anything else.
[[nodiscard]] bool ParseArguments(int argc, char** argv, std::string* pDevice) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--device" && i + 1 < argc) {
      *pDevice = argv[++i];
    } else if (argument.rfind("--device=", 0) == 0) {
      *pDevice = argument.substr(std::string("--device=").size());
    } else {
      return false;
    }
  }
  return true;
}

[[nodiscard]] bool OpenDevice(const std::string& folder, bool bDemoDefault) {
  std::string error;
  const bool bMissing = !std::filesystem::exists(DeviceFolder(folder).DescriptionFile());
  if (bDemoDefault && bMissing) {
    std::cout << "klemmick: creating the demo device in " << folder << "\n";
    if (!platform::host::DeviceFactory::CreateDemo(folder, KLEMMICK_RESOURCES, &error)) {
      std::cerr << "klemmick: " << error << "\n";
      return false;
    }
  }
  if (!HostDevice::Open(folder, &error)) {
    std::cerr << "klemmick: " << error << "\n";
    return false;
  }
  return true;
}

void PrintLog() {
  platform::File log;
  const std::string path = g_AppLogSettings.strFolder + kLogName;
  if (!log.Open(path, platform::File::kRead, platform::File::kOpenExisting)) {
    std::cout << "klemmick: no log file was written (" << path << "); the AppLog_* settings turn it on\n";
    return;
  }
  char buffer[4096];
  size_t nDone = 0;
  while (log.Read(buffer, sizeof buffer, &nDone) && nDone > 0) std::cout.write(buffer, static_cast<std::streamsize>(nDone));
}

// Without a display the launcher cannot appear: the boot and shut-down
// sequences still run, and the log shows what they found.
int RunHeadless() {
  std::cout << "klemmick: no display (DISPLAY and WAYLAND_DISPLAY are unset, QT_QPA_PLATFORM too); "
               "running the headless boot instead.\n";
  // Shutdown runs even after a failed boot, and the log is printed last so that it can include
  // what shutdown wrote.
  const bool bBooted = BootApplication();
  ShutdownApplication();
  PrintLog();
  return bBooted ? 0 : CKlemmickDlg::kExitBootFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) {
    std::cout << kUsage;
    return 0;
  }
  std::string device;
  if (!ParseArguments(argc, argv, &device)) {
    std::cerr << kUsage;
    return kExitError;
  }
  const bool bDemoDefault = device.empty();
  if (bDemoDefault) device = kDemoDevice;
  if (!OpenDevice(device, bDemoDefault)) return kExitError;

  int nExitCode = 0;
  if (!HasDisplay()) {
    nExitCode = RunHeadless();
  } else {
    QApplication application(argc, argv);
    CKlemmickDlg launcher;
    launcher.exec();
    nExitCode = launcher.ExitCode();
  }
  std::string error;
  if (!HostDevice::Close(&error)) {
    std::cerr << "klemmick: the device could not be closed in full: " << error << "\n";
    if (nExitCode == 0) nExitCode = kExitError;
  }
  return nExitCode;
}
