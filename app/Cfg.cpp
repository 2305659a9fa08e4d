#include "app/Cfg.h"

#include "app/AppLog.h"
#include "app/RegHelpers.h"

CCfg g_Cfg;

namespace {

std::string g_profileName = kDefaultProfile;

// LoadSettings handles these two values by hand as well as through the table, so both places share
// one spelling of each name.
constexpr const char* kStorageIdFailedKey = "GetStorageIDIOCTLFailed";
constexpr const char* kDisableStorageIdKey = "DisableGetStorageIDIOCTL";

// A value outside the range of its setting becomes the nearest end of it.
uint32_t KeptInRange(const SettingDef& def, uint32_t value) {
  const SettingRange& range = def.range;
  const auto signedValue = static_cast<int32_t>(value);
  if (range.nMin == range.nMax || (signedValue >= range.nMin && signedValue <= range.nMax)) return value;
  const int32_t kept = signedValue < range.nMin ? range.nMin : range.nMax;
  LogWarning("  Setting '%s' is outside %d to %d, using %d", def.pchKey, range.nMin, range.nMax, kept);
  return static_cast<uint32_t>(kept);
}

// Writes a number through the row's untyped pointer at the width its kind gives. A kByte row keeps
// the low byte, so 300 is stored as 44. Signed fields take the kDword branch and keep their bits:
// -1 arrives as 0xFFFFFFFF and reads back as -1. A kString row must not be passed, since its
// pointer leads to a std::string; the callers filter on bLoadedBySettings, which is false for that
// row.
void StoreValue(const SettingDef& def, uint32_t value) {
  if (def.kind == SettingDef::kByte)
    *static_cast<uint8_t*>(def.pValue) = static_cast<uint8_t>(value);
  else
    *static_cast<uint32_t*>(def.pValue) = value;
}

}  // namespace

// The option blocks have no initializers of their own, so this loop is what gives their fields a
// starting value; a field without a loaded row would be left out. Log rows are skipped because
// g_AppLogSettings is shared, and building another CCfg must not reset it.
CCfg::CCfg() {
  for (const SettingDef& def : Settings())
    if (def.bLoadedBySettings) StoreValue(def, static_cast<uint32_t>(def.nDefault));
  // The table points into this object; a copy of it builds its own.
  m_settings.clear();
}

// Built on the first call and shared afterwards. Being const, it cannot have Settings() called on
// it, so its table stays empty and a copy taken from it builds a table pointing at the copy's own
// fields.
const CCfg& CCfg::Defaults() {
  static const CCfg defaults;
  return defaults;
}

// Switching the name loads nothing by itself: a SaveSettings right after it writes the values now
// in memory into the newly named profile.
void CCfg::SetProfileName(std::string_view name) { g_profileName = name; }

const std::string& CCfg::ProfileName() { return g_profileName; }

// Put together anew on each call, so a changed profile name takes effect with the very next read
// or write.
std::string CCfg::ProfileKey() {
  return FormatText("%s\\%s\\%s", kSettingsRoot, kProfilesKey, g_profileName);
}

// The table that drives loading, saving and lookup, in the order the values
// are read and written. A value's place here is its place in the registry
// and in memory.
const std::vector<SettingDef>& CCfg::Settings() {
  if (!m_settings.empty()) return m_settings;
  using S = SettingDef;
  auto dword = [](const char* key, auto* value, int32_t def) {
    return S{key, S::kProfile, S::kDword, value, def, true};
  };
  auto ranged = [](const char* key, int32_t* value, int32_t def, int32_t min, int32_t max) {
    return S{key, S::kProfile, S::kDword, value, def, true, {min, max}};
  };
  AppLogSettings& log = g_AppLogSettings;
  auto logFlag = [](const char* key, uint32_t* value) { return S{key, S::kProfile, S::kDword, value, 0, false}; };
  m_settings = {
      {kStorageIdFailedKey, S::kGlobal, S::kDword, &rawDevice.dwGetStorageIDIOCTLFailed, 0, true},
      {kDisableStorageIdKey, S::kGlobal, S::kDword, &rawDevice.dwDisableGetStorageIDIOCTL, 0, true},
      dword("ShowHeaderBar", &launcher.dwShowHeaderBar, 1),
      dword("ShowDetailsView", &launcher.dwShowDetailsView, 1),
      dword("LauncherSliderPos", &launcher.nLauncherSliderPos, -1),
      dword("DblClickActivation", &launcher.dwDblClickActivation, 0),
      dword("UseClearType", &launcher.dwUseClearType, 0),
      dword("DFE_CRC", &duplicateFinder.dwCRC, 1),
      dword("DFE_SkipHidden", &duplicateFinder.dwSkipHidden, 0),
      dword("DFE_SkiPRAM", &duplicateFinder.dwSkipRAM, 0),
      dword("DFE_SkipReadOnly", &duplicateFinder.dwSkipReadOnly, 1),
      dword("DFE_SkipROM", &duplicateFinder.dwSkipROM, 1),
      dword("DFE_SkipStorage", &duplicateFinder.dwSkipStorage, 0),
      dword("DFE_SkipSystem", &duplicateFinder.dwSkipSystem, 1),
      dword("DFE_MatchNames", &duplicateFinder.dwMatchNames, 0),
      dword("DFE_MinSize", &duplicateFinder.nMinSize, 16),
      dword("BLE_SkiPRAM", &shortcutFinder.dwSkipRAM, 0),
      dword("BLE_SkipStorage", &shortcutFinder.dwSkipStorage, 0),
      dword("LFE_MaxFileCount", &largeFiles.nMaxFileCount, 10),
      dword("LFE_SkiPRAM", &largeFiles.dwSkipRAM, 0),
      dword("LFE_SkipStorage", &largeFiles.dwSkipStorage, 0),
      dword("LFE_SkipHidden", &largeFiles.dwSkipHidden, 1),
      dword("LFE_SkiPSystem", &largeFiles.dwSkipSystem, 1),
      dword("LFE_SkipReadOnly", &largeFiles.dwSkipReadOnly, 1),
      dword("LFE_SkipROM", &largeFiles.dwSkipROM, 1),
      dword("LFoE_MaxFolderCount", &largeFolders.nMaxFolderCount, 10),
      dword("LFoE_SkiPRAM", &largeFolders.dwSkipRAM, 0),
      dword("LFoE_SkipStorage", &largeFolders.dwSkipStorage, 0),
      dword("LFoE_SkipMountPoints", &largeFolders.dwSkipMountPoints, 1),
      dword("LFoE_SkipHidden", &largeFolders.dwSkipHidden, 1),
      dword("LFoE_SkiPSystem", &largeFolders.dwSkipSystem, 1),
      dword("LFoE_SkipReadOnly", &largeFolders.dwSkipReadOnly, 1),
      dword("LFoE_SkipROM", &largeFolders.dwSkipROM, 1),
      dword("NQ_CheckDuplicates", &notificationQueue.dwCheckDuplicates, 1),
      dword("NQ_ClassicTime", &notificationQueue.dwClassicTime, 1),
      dword("NQ_Event", &notificationQueue.dwEvent, 1),
      dword("NQ_Period", &notificationQueue.dwPeriod, 1),
      dword("NQ_Time", &notificationQueue.dwTime, 1),
      dword("RC_BadAppInfo", &registryCleanup.dwBadAppInfo, 1),
      dword("RC_CLSIDs", &registryCleanup.dwCLSIDs, 1),
      dword("RC_EmptyOpenKeys", &registryCleanup.dwEmptyOpenKeys, 0),
      dword("RC_InvalidFiles", &registryCleanup.dwInvalidFiles, 1),
      dword("RC_InvalidMimeTypes", &registryCleanup.dwInvalidMimeTypes, 1),
      dword("RC_OrphanedSetting", &registryCleanup.dwOrphanedSetting, 1),
      dword("RC_EmptyKeys", &registryCleanup.dwEmptyKeys, 0),
      logFlag("AppLog_TruncateLog", &log.dwTruncateLog),
      logFlag("AppLog_LogEmerg", &log.dwLogEmerg),
      logFlag("AppLog_LogAlert", &log.dwLogAlert),
      logFlag("AppLog_LogCrit", &log.dwLogCrit),
      logFlag("AppLog_LogErr", &log.dwLogErr),
      logFlag("AppLog_LogWarn", &log.dwLogWarn),
      logFlag("AppLog_LogNotice", &log.dwLogNotice),
      logFlag("AppLog_LogInfo", &log.dwLogInfo),
      logFlag("AppLog_LogDebug", &log.dwLogDebug),
      dword("Defrag_DefragmentFiles", &defrag.dwDefragmentFiles, 1),
      dword("Defrag_DefragmentFolders", &defrag.dwDefragmentFolders, 1),
      dword("Defrag_ForceFlush_WB_FAT_Cache", &defrag.dwForceFlushWBFATCache, 1),
      dword("Defrag_PreciseFreeClusterChainSearches", &defrag.dwPreciseFreeClusterChainSearches, 0),
      dword("Defrag_ReverseSearches", &defrag.dwReverseSearches, 0),
      {"Defrag_FragmentationTrigger", S::kProfile, S::kByte, &defrag.nFragmentationTrigger, 0, true},
      dword("Defrag_Policy", &defrag.dwPolicy, 0),
      ranged("Defrag_FileGrowth", &defrag.nFileGrowth, 25, 5, 300),
      dword("Defrag_DebugForceDefragAlways", &defrag.dwDebugForceDefragAlways, 0),
      dword("FAT_Cache_Enable", &caches.dwFATCacheEnable, 1),
      dword("FAT_Cache_Is_Dynamic", &caches.dwFATCacheIsDynamic, 0),
      dword("FAT_Cache_Is_Read_On_Demand", &caches.dwFATCacheIsReadOnDemand, 0),
      dword("FAT_Cache_Is_Write_Back", &caches.dwFATCacheIsWriteBack, 1),
      ranged("FAT_Cache_Init_Size", &caches.nFATCacheInitSize, 4096, 16, 65536),
      dword("Cluster_Cache_Enable", &caches.dwClusterCacheEnable, 1),
      ranged("Cluster_Cache_Init_Size", &caches.nClusterCacheInitSize, 128, 4, 4096),
      dword("PrgCtrl_Is_Gradient", &controls.dwPrgCtrlIsGradient, 1),
      dword("PrgCtrl_Show_Status", &controls.dwPrgCtrlShowStatus, 1),
      dword("PrgCtrl_Show_Total_Time", &controls.dwPrgCtrlShowTotalTime, 0),
      dword("Btn_Is_Flat", &controls.dwBtnIsFlat, 0),
      dword("Btn_Draw_Flat_Border", &controls.dwBtnDrawFlatBorder, 1),
      dword("Btn_Draw_Flat_Focus", &controls.dwBtnDrawFlatFocus, 0),
      dword("Btn_Has_Icons", &controls.dwBtnHasIcons, 1),
      ranged("FATBmp_CellSize", &fatMap.nCellSize, 3, 1, 5),
      dword("FATBmp_RefreshTime", &fatMap.nRefreshTime, 500),
      dword("Enable_Sounds", &sounds.dwEnableSounds, 1),
      {"AppLog_Folder", S::kProfile, S::kString, &log.strFolder, 0, false},
  };
  return m_settings;
}

// The comparison is case-sensitive, so a caller has to use the table's exact spelling. Settings()
// is called first because the table is empty until something asks for it.
const SettingDef* CCfg::FindSetting(std::string_view key) {
  Settings();
  for (const SettingDef& def : m_settings)
    if (key == def.pchKey) return &def;
  return nullptr;
}

// Finds the row by address, not by name: &fatMap.nRefreshTime gives 500. An address from another
// CCfg object matches no option row and gives 0, which looks the same as a real default of 0.
int32_t CCfg::DefaultOf(const void* pValue) {
  for (const SettingDef& def : Settings())
    if (def.pValue == pValue) return def.nDefault;
  return 0;
}

SettingRange CCfg::RangeOf(const void* pValue) {
  for (const SettingDef& def : Settings())
    if (def.pValue == pValue) return def.range;
  return {};
}

void CCfg::LoadSettings() {
  LogInfo("CCfg::LoadSettings()...");
  ReadGlobalDWORD(&rawDevice.dwGetStorageIDIOCTLFailed, kStorageIdFailedKey,
                  DefaultOf(&rawDevice.dwGetStorageIDIOCTLFailed));
  if (rawDevice.dwGetStorageIDIOCTLFailed) {
    // The last run died inside the storage identifier request: never ask again.
    rawDevice.dwDisableGetStorageIDIOCTL = 1;
    // Unstored, the switch is forced again at the next start, as the
    // failure mark stays.
    if (!WriteGlobalDWORD(kDisableStorageIdKey, 1)) LogWarning("  Could not store DisableGetStorageIDIOCTL");
    LogWarning("  GetStorageIDIOCTLFailed is TRUE, forcing DisableGetStorageIDIOCTL to TRUE");
  } else {
    ReadGlobalDWORD(&rawDevice.dwDisableGetStorageIDIOCTL, kDisableStorageIdKey,
                    DefaultOf(&rawDevice.dwDisableGetStorageIDIOCTL));
  }
  for (const SettingDef& def : Settings()) {
    if (def.scope != SettingDef::kProfile || !def.bLoadedBySettings) continue;
    uint32_t value = 0;
    ReadProfileDWORD(&value, def.pchKey, static_cast<uint32_t>(def.nDefault));
    StoreValue(def, KeptInRange(def, value));
    if (def.pValue == &launcher.nLauncherSliderPos) dwSoftResetRecommended = 0;
  }
  LogInfo("CCfg::LoadSettings()");
}

void CCfg::SaveSettings() {
  LogInfo("CCfg::SaveSettings()...");
  // A failed write is ignored: the setting keeps its value for this run,
  // and the next start reads the value the registry still holds.
  for (const SettingDef& def : Settings()) {
    if (def.kind == SettingDef::kString) {
      (void)WriteProfileString(def.pchKey, *static_cast<const std::string*>(def.pValue));
      continue;
    }
    const uint32_t value = def.kind == SettingDef::kByte ? *static_cast<const uint8_t*>(def.pValue)
                                                         : *static_cast<const uint32_t*>(def.pValue);
    if (def.scope == SettingDef::kGlobal)
      (void)WriteGlobalDWORD(def.pchKey, value);
    else
      (void)WriteProfileDWORD(def.pchKey, value);
  }
  LogInfo("CCfg::SaveSettings()");
}

// out holds a usable value on either path, so callers that don't care where it came from can
// ignore the result.
int ReadProfileDWORD(uint32_t* out, std::string_view name, uint32_t defaultValue) {
  if (RegReadDWORD(out, CCfg::ProfileKey(), name, platform::kHKeyLocalMachine)) {
    LogNotice("  Setting '%s', Value=%d", name, *out);
    return 1;
  }
  *out = defaultValue;
  LogNotice("  Setting '%s', Value=%d [DEFAULT USED]", name, defaultValue);
  return 0;
}

int ReadProfileString(std::string* out, std::string_view name, std::string_view defaultValue) {
  if (RegReadString(out, CCfg::ProfileKey(), name, platform::kHKeyLocalMachine)) {
    LogNotice("  Setting '%s', Value=%s", name, *out);
    return 1;
  }
  *out = defaultValue;
  LogNotice("  Setting '%s', Value=%s [DEFAULT USED]", name, defaultValue);
  return 0;
}

// The profile name plays no part in this key, so global values stay the same when the profile
// changes.
int ReadGlobalDWORD(uint32_t* out, std::string_view name, uint32_t defaultValue) {
  if (RegReadDWORD(out, kSettingsRoot, name, platform::kHKeyLocalMachine)) {
    LogNotice("  Global setting '%s', Value=%d", name, *out);
    return 1;
  }
  *out = defaultValue;
  LogNotice("  Global setting '%s', Value=%d [DEFAULT USED]", name, defaultValue);
  return 0;
}

// The only one of the four readers that leaves no trace in the log.
int ReadGlobalString(std::string* out, std::string_view name, std::string_view defaultValue) {
  if (RegReadString(out, kSettingsRoot, name, platform::kHKeyLocalMachine)) return 1;
  *out = defaultValue;
  return 0;
}

// Goes to whichever profile is current at the time of the call and leaves the matching field in
// memory untouched.
int WriteProfileDWORD(std::string_view name, uint32_t value) {
  return RegWriteDWORD(value, CCfg::ProfileKey(), name, platform::kHKeyLocalMachine);
}

int WriteProfileString(std::string_view name, std::string_view value) {
  return RegWriteString(value, CCfg::ProfileKey(), name, platform::kHKeyLocalMachine);
}

int WriteGlobalDWORD(std::string_view name, uint32_t value) {
  return RegWriteDWORD(value, kSettingsRoot, name, platform::kHKeyLocalMachine);
}

int WriteGlobalString(std::string_view name, std::string_view value) {
  return RegWriteString(value, kSettingsRoot, name, platform::kHKeyLocalMachine);
}
