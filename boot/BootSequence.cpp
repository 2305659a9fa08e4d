#include "boot/BootSequence.h"

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/Lifecycle.h"
#include "app/RegHelpers.h"
#include "app/Sounds.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "fat/FATHelper.h"
#include "storage/Dsk.h"
#include "storage/FATTweak.h"
#include "storage/FSUtil.h"
#include "storage/RawSectorDevice.h"

namespace {

constexpr const char* kProgramPathValue = "QRD_APP";

// The FAT engine's settings from the program's cache settings.
FATSETTINGS FATSettingsFromConfig() {
  const CacheSettings& caches = g_Cfg.caches;
  // The fixed values come with a fresh block; only the settings vary.
  FATSETTINGS settings;
  settings.m_bCacheFAT = caches.dwFATCacheEnable != 0;
  settings.m_bFATCacheIsDynamic = caches.dwFATCacheIsDynamic != 0;
  settings.m_bFATCacheIsWriteBack = caches.dwFATCacheIsWriteBack != 0;
  settings.m_bFATCacheIsReadOnDemand = caches.dwFATCacheIsReadOnDemand != 0;
  settings.m_dwFATCacheInitialSize = static_cast<uint32_t>(caches.nFATCacheInitSize);
  settings.m_bCacheClusters = caches.dwClusterCacheEnable != 0;
  settings.m_dwClusterCacheInitialSize = static_cast<uint32_t>(caches.nClusterCacheInitSize);
  return settings;
}

// Raw devices, then the volume table matched to them, then the FAT
// engine on top; each layer needs the one before it.
[[nodiscard]] bool StartStorageLayers() {
  if (!CDsk::Initialize() || !CFSUtil::Initialize()) return false;
  StartFATEngine();
  return true;
}

}  // namespace

void StartFATEngine() {
  CFATHelper::SetDeviceBinder(&CRawSectorDevice::Bind);
  CFATHelper::Initialize(FATSettingsFromConfig());
}

void ApplyFATSettings() { CFATHelper::Reset(FATSettingsFromConfig()); }

bool BootApplication() {
  CCfg::SetProfileName(kDefaultProfile);
  InitAppLog();
  LogNotice("%s v%s startup...", LoadStringText(kStrProductName), VersionText());
  // The start-up goes on without it: the value names the program for the
  // programs that look for it, and the next start writes it again.
  if (!RegWriteString(ProgramPath(), kMakerKey, kProgramPathValue, platform::kHKeyLocalMachine))
    LogWarning("  Could not record the application path");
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
  CFATHelper::Finalize();
  CFSUtil::Finalize();
  CSystem::MemoryInfo();
  g_Cfg.SaveSettings();
  LogNotice("Exiting.");
  CloseAppLog();
  CFATTweak::Finalize();
  return true;
}
