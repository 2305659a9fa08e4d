#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every user option of the program, held in process-wide blocks (one per
// consumer group) and persisted in the registry: global values directly in
// the settings root, profile values in Profiles\<profile> below it.

constexpr const char* kMakerKey = "Software\\Quarrendale";
constexpr const char* kSettingsRoot = "Software\\Quarrendale\\Klemmick";
constexpr const char* kProfilesKey = "Profiles";
constexpr const char* kDefaultProfile = "Default";

struct RawDeviceGuardSettings {
  uint32_t dwGetStorageIDIOCTLFailed = 0;
  uint32_t dwDisableGetStorageIDIOCTL = 0;
};

struct LauncherSettings {
  uint32_t dwShowHeaderBar = 1;
  uint32_t dwShowDetailsView = 1;
  int32_t nLauncherSliderPos = -1;
  uint32_t dwDblClickActivation = 0;
  uint32_t dwUseClearType = 0;
};

struct DuplicateFinderSettings {
  uint32_t dwCRC = 1;
  uint32_t dwSkipHidden = 0;
  uint32_t dwSkipRAM = 0;
  uint32_t dwSkipReadOnly = 1;
  uint32_t dwSkipROM = 1;
  uint32_t dwSkipStorage = 0;
  uint32_t dwSkipSystem = 1;
  uint32_t dwMatchNames = 0;
  int32_t nMinSize = 16;
};

struct ShortcutFinderSettings {
  uint32_t dwSkipRAM = 0;
  uint32_t dwSkipStorage = 0;
};

struct LargeFileSettings {
  int32_t nMaxFileCount = 10;
  uint32_t dwSkipRAM = 0;
  uint32_t dwSkipStorage = 0;
  uint32_t dwSkipHidden = 1;
  uint32_t dwSkipSystem = 1;
  uint32_t dwSkipReadOnly = 1;
  uint32_t dwSkipROM = 1;
};

struct LargeFolderSettings {
  int32_t nMaxFolderCount = 10;
  uint32_t dwSkipRAM = 0;
  uint32_t dwSkipStorage = 0;
  uint32_t dwSkipMountPoints = 1;
  uint32_t dwSkipHidden = 1;
  uint32_t dwSkipSystem = 1;
  uint32_t dwSkipReadOnly = 1;
  uint32_t dwSkipROM = 1;
};

struct NotificationQueueSettings {
  uint32_t dwCheckDuplicates = 1;
  uint32_t dwClassicTime = 1;
  uint32_t dwEvent = 1;
  uint32_t dwPeriod = 1;
  uint32_t dwTime = 1;
};

struct RegistryCleanupSettings {
  uint32_t dwBadAppInfo = 1;
  uint32_t dwCLSIDs = 1;
  uint32_t dwEmptyOpenKeys = 0;
  uint32_t dwInvalidFiles = 1;
  uint32_t dwInvalidMimeTypes = 1;
  uint32_t dwOrphanedSetting = 1;
  uint32_t dwEmptyKeys = 0;
};

struct DefragSettings {
  uint32_t dwDefragmentFiles = 1;
  uint32_t dwDefragmentFolders = 1;
  uint32_t dwForceFlushWBFATCache = 1;
  uint32_t dwPreciseFreeClusterChainSearches = 0;
  uint32_t dwReverseSearches = 0;
  uint8_t nFragmentationTrigger = 0;  // 32-bit in the registry, low byte kept
  uint32_t dwPolicy = 0;
  int32_t nFileGrowth = 25;
  uint32_t dwDebugForceDefragAlways = 0;
};

struct CacheSettings {
  uint32_t dwFATCacheEnable = 1;
  uint32_t dwFATCacheIsDynamic = 0;
  uint32_t dwFATCacheIsReadOnDemand = 0;
  uint32_t dwFATCacheIsWriteBack = 1;
  int32_t nFATCacheInitSize = 4096;
  uint32_t dwClusterCacheEnable = 1;
  int32_t nClusterCacheInitSize = 128;
};

struct ControlSettings {
  uint32_t dwPrgCtrlIsGradient = 1;
  uint32_t dwPrgCtrlShowStatus = 1;
  uint32_t dwPrgCtrlShowTotalTime = 0;
  uint32_t dwBtnIsFlat = 0;
  uint32_t dwBtnDrawFlatBorder = 1;
  uint32_t dwBtnDrawFlatFocus = 0;
  uint32_t dwBtnHasIcons = 1;
};

struct FATMapSettings {
  int32_t nCellSize = 3;
  int32_t nRefreshTime = 500;
};

struct SoundSettings {
  uint32_t dwEnableSounds = 1;
};

// Bits of the settings change mask, ORed in by the settings pages.
enum SettingsChange : uint32_t {
  kChangeDebug = 0x1,
  kChangeDefrag = 0x2,
  kChangeFATCache = 0x4,
  kChangeClusterCache = 0x8,
  kChangeProgress = 0x10,
  kChangeButtons = 0x20,
  kChangeFATMap = 0x40,
  kChangeSounds = 0x80,
  kChangeActivation = 0x100,
  kChangeClearType = 0x200,
};

// One persisted setting: where it lives and where it sits in memory.
struct SettingDef {
  enum Scope { kGlobal, kProfile };
  enum Kind { kDword, kByte, kString };
  const char* pchKey;
  Scope scope;
  Kind kind;
  void* pValue;         // uint32_t/int32_t, uint8_t or std::string
  int32_t nDefault;     // for kDword and kByte
  bool bLoadedBySettings;  // read by LoadSettings (the log values are read by the log)
};

class CCfg {
 public:
  RawDeviceGuardSettings rawDevice;
  LauncherSettings launcher;
  uint32_t dwSoftResetRecommended = 0;
  DuplicateFinderSettings duplicateFinder;
  ShortcutFinderSettings shortcutFinder;
  LargeFileSettings largeFiles;
  LargeFolderSettings largeFolders;
  NotificationQueueSettings notificationQueue;
  RegistryCleanupSettings registryCleanup;
  DefragSettings defrag;
  CacheSettings caches;
  ControlSettings controls;
  FATMapSettings fatMap;
  SoundSettings sounds;
  uint32_t dwChangeMask = 0;

  static void SetProfileName(std::string_view name);
  static const std::string& ProfileName();
  // "Software\Quarrendale\Klemmick\Profiles\<profile>".
  static std::string ProfileKey();

  // Reads every setting, using the built-in default where a value is missing.
  bool LoadSettings();
  // Writes every setting back; a failed write is ignored.
  bool SaveSettings();

  // The persisted settings in load and save order (log values included).
  const std::vector<SettingDef>& Settings();
  // The setting named key (exact name), or nullptr.
  const SettingDef* FindSetting(std::string_view key);

 private:
  std::vector<SettingDef> m_settings;
};

extern CCfg g_Cfg;

// Setting readers: 1 when read, 0 when the default was stored in out.
int ReadProfileDWORD(uint32_t* out, std::string_view name, uint32_t defaultValue);
int ReadProfileString(std::string* out, std::string_view name, std::string_view defaultValue);
int ReadGlobalDWORD(uint32_t* out, std::string_view name, uint32_t defaultValue);
int ReadGlobalString(std::string* out, std::string_view name, std::string_view defaultValue);
// Setting writers: 1 on success, 0 on failure.
int WriteProfileDWORD(std::string_view name, uint32_t value);
int WriteProfileString(std::string_view name, std::string_view value);
int WriteGlobalDWORD(std::string_view name, uint32_t value);
int WriteGlobalString(std::string_view name, std::string_view value);
