#include "app/Lifecycle.h"

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/RegHelpers.h"
#include "app/Sounds.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "fat/FATHelper.h"
#include "platform/Device.h"
#include "storage/Dsk.h"
#include "storage/FATTweak.h"
#include "storage/FSUtil.h"

namespace {

constexpr const char* kPlatformText = "WM2003SE, ARM";
constexpr const char* kProgramPathValue = "QRD_APP";

// Raw devices, then the volume table matched to them, then the FAT
// engine's caches; each layer needs the one before it.
bool StartStorageLayers() {
  if (!CDsk::Initialize() || !CFSUtil::Initialize()) return false;
  CFATHelper::Reset();
  return true;
}

}  // namespace

std::string VersionText() {
  return FormatText("%d.%02d.%03d (%s)", kVersionMajor, kVersionMinor, kVersionBuild, kPlatformText);
}

std::string ProgramPath() { return platform::Device::ModulePath(""); }

std::string ApplicationFolder() {
  const std::string path = ProgramPath();
  const size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return "\\";
  return path.substr(0, slash);
}

bool BootApplication() {
  CCfg::SetProfileName(kDefaultProfile);
  InitAppLog();
  LogNotice("%s v%s startup...", LoadStringText(kStrProductName), VersionText());
  RegWriteString(ProgramPath(), kMakerKey, kProgramPathValue, platform::kHKeyLocalMachine);
  LogNotice("  Application path: \"%s\"", ApplicationFolder());
  g_Cfg.LoadSettings();
  CFATTweak::Initialize();
  CSystem::GetSystemInfo();
  CSystem::MemoryInfo();
  CFATTweak::GetSystemInfo();
  CSounds::Build();
  const bool bStorage = StartStorageLayers();
  LogNotice("Boot complete%s", "");
  return bStorage;
}

bool ShutdownApplication() {
  CFSUtil::Finalize();
  CSystem::MemoryInfo();
  g_Cfg.SaveSettings();
  LogNotice("Exiting.");
  CloseAppLog();
  CFATTweak::Finalize();
  return true;
}
