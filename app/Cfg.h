#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every user option of the program, held in process-wide blocks (one per
// consumer group) and persisted in the registry: global values directly in
// the settings root, profile values in Profiles\<profile> below it. The
// settings table (CCfg::Settings) is the one place that gives each option
// its built-in default; the blocks below get their values from it.

constexpr const char* kMakerKey = "Software\\Quarrendale";
constexpr const char* kSettingsRoot = "Software\\Quarrendale\\Klemmick";
constexpr const char* kProfilesKey = "Profiles";
constexpr const char* kDefaultProfile = "Default";

struct RawDeviceGuardSettings {
  uint32_t dwGetStorageIDIOCTLFailed;
  uint32_t dwDisableGetStorageIDIOCTL;
};

struct LauncherSettings {
  uint32_t dwShowHeaderBar;
  uint32_t dwShowDetailsView;
  int32_t nLauncherSliderPos;
  uint32_t dwDblClickActivation;
  uint32_t dwUseClearType;
};

struct DuplicateFinderSettings {
  uint32_t dwCRC;
  uint32_t dwSkipHidden;
  uint32_t dwSkipRAM;
  uint32_t dwSkipReadOnly;
  uint32_t dwSkipROM;
  uint32_t dwSkipStorage;
  uint32_t dwSkipSystem;
  uint32_t dwMatchNames;
  int32_t nMinSize;
};

struct ShortcutFinderSettings {
  uint32_t dwSkipRAM;
  uint32_t dwSkipStorage;
};

struct LargeFileSettings {
  int32_t nMaxFileCount;
  uint32_t dwSkipRAM;
  uint32_t dwSkipStorage;
  uint32_t dwSkipHidden;
  uint32_t dwSkipSystem;
  uint32_t dwSkipReadOnly;
  uint32_t dwSkipROM;
};

struct LargeFolderSettings {
  int32_t nMaxFolderCount;
  uint32_t dwSkipRAM;
  uint32_t dwSkipStorage;
  uint32_t dwSkipMountPoints;
  uint32_t dwSkipHidden;
  uint32_t dwSkipSystem;
  uint32_t dwSkipReadOnly;
  uint32_t dwSkipROM;
};

struct NotificationQueueSettings {
  uint32_t dwCheckDuplicates;
  uint32_t dwClassicTime;
  uint32_t dwEvent;
  uint32_t dwPeriod;
  uint32_t dwTime;
};

struct RegistryCleanupSettings {
  uint32_t dwBadAppInfo;
  uint32_t dwCLSIDs;
  uint32_t dwEmptyOpenKeys;
  uint32_t dwInvalidFiles;
  uint32_t dwInvalidMimeTypes;
  uint32_t dwOrphanedSetting;
  uint32_t dwEmptyKeys;
};

struct DefragSettings {
  uint32_t dwDefragmentFiles;
  uint32_t dwDefragmentFolders;
  uint32_t dwForceFlushWBFATCache;
  uint32_t dwPreciseFreeClusterChainSearches;
  uint32_t dwReverseSearches;
  uint8_t nFragmentationTrigger;  // 32-bit in the registry, low byte kept
  uint32_t dwPolicy;
  int32_t nFileGrowth;
  uint32_t dwDebugForceDefragAlways;
};

struct CacheSettings {
  uint32_t dwFATCacheEnable;
  uint32_t dwFATCacheIsDynamic;
  uint32_t dwFATCacheIsReadOnDemand;
  uint32_t dwFATCacheIsWriteBack;
  int32_t nFATCacheInitSize;
  uint32_t dwClusterCacheEnable;
  int32_t nClusterCacheInitSize;
};

struct ControlSettings {
  uint32_t dwPrgCtrlIsGradient;
  uint32_t dwPrgCtrlShowStatus;
  uint32_t dwPrgCtrlShowTotalTime;
  uint32_t dwBtnIsFlat;
  uint32_t dwBtnDrawFlatBorder;
  uint32_t dwBtnDrawFlatFocus;
  uint32_t dwBtnHasIcons;
};

struct FATMapSettings {
  int32_t nCellSize;
  int32_t nRefreshTime;
};

struct SoundSettings {
  uint32_t dwEnableSounds;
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

// The values a setting that sizes or divides something is kept to: the
// ones its page offers. nMin = nMax = 0: any value.
struct SettingRange {
  int32_t nMin = 0;
  int32_t nMax = 0;
};

// One persisted setting: where it lives and where it sits in memory.
struct SettingDef {
  enum Scope { kGlobal, kProfile };
  enum Kind { kDword, kByte, kString };
  const char* pchKey;
  Scope scope;
  Kind kind;
  void* pValue;         // uint32_t/int32_t, uint8_t or std::string
  int32_t nDefault;     // the built-in default, for kDword and kByte
  bool bLoadedBySettings;  // read by LoadSettings (the log values are read by the log)
  SettingRange range = {};
};

class CCfg {
 public:
  // Every value that LoadSettings reads starts at its built-in default.
  CCfg();
  // A block of built-in defaults, for whoever needs settings of its own.
  static const CCfg& Defaults();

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
  void LoadSettings();
  // Writes every setting back; a failed write is ignored.
  void SaveSettings();

  // The persisted settings in load and save order (log values included).
  const std::vector<SettingDef>& Settings();
  // The setting named key (exact name), or nullptr.
  const SettingDef* FindSetting(std::string_view key);
  // The built-in default of the setting held at pValue, a member of this
  // object or of the log settings.
  int32_t DefaultOf(const void* pValue);
  // The range the setting held at pValue is kept to, which its page offers.
  SettingRange RangeOf(const void* pValue);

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
[[nodiscard]] int WriteProfileDWORD(std::string_view name, uint32_t value);
[[nodiscard]] int WriteProfileString(std::string_view name, std::string_view value);
[[nodiscard]] int WriteGlobalDWORD(std::string_view name, uint32_t value);
[[nodiscard]] int WriteGlobalString(std::string_view name, std::string_view value);
