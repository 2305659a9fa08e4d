#pragma once

#include <cstdint>

// String-table numbers of the texts of the launcher, the page frame, the
// report page, the volume chooser and the message boxes.
enum UiStringId : uint32_t {
  kStrHeaderView = 123,
  kStrHeaderShortcuts = 124,
  kStrWelcome = 32794,  // "Welcome to %s!..."
  kStrSoftResetText = 32858,
  kStrSoftResetTitle = 32859,
  kStrSoftResetHeader = 32860,
  kStrShortcutQuestion = 33384,
  kStrShortcutTitle = 33385,
  kStrShortcutHeader = 33386,

  // Button roles 7 to 20, in role order.
  kStrRoleFirst = 35500,
  kStrDontShowAgain = 35520,

  kStrReportDefault = 35530,
  kStrReportItemColumn = 35531,
  kStrReportValueColumn = 35532,
  kStrPleaseWait = 35533,
  kStrLoadingReport = 35534,

  // Chooser titles and subtitles, two per mode from mode 1.
  kStrChooserTitleFirst = 35540,
  kStrChooserNameColumn = 35548,
  kStrChooserTypeColumn = 35549,
  kStrChooserSizeColumn = 35550,
  kStrChooserUsedColumn = 35551,
  kStrChooserFree = 35552,  // "%s, %.2f%% free"
  kStrChooserNoDetails = 35553,
  kStrChooserPrompt = 35554,
  kStrChooserInfo = 35555,
  kStrChooserRefresh = 35556,

  kStrMenuFile = 35560,
  kStrMenuExit = 35561,
  kStrMenuEdit = 35562,
  kStrMenuSettings = 35563,
  kStrMenuView = 35564,
  kStrMenuHeader = 35565,
  kStrMenuDetails = 35566,
  kStrMenuRotate = 35567,
  kStrMenuRotateFirst = 35568,  // seven entries in command order 33121..33127
  kStrMenuHelp = 35575,
  kStrMenuAbout = 35576,
  kStrMenuHelpEntry = 35577,
  kStrMenuLaunch = 35578,
  kStrMenuModuleHelp = 35579,

  kStrAboutTitle = 35580,
  kStrAboutVersion = 35581,  // "%s v%s"
  kStrAboutText = 35582,
};

// String-table numbers of the settings sheet and its pages.
enum SettingsStringId : uint32_t {
  kStrSettingsCaption = 33058,
  kStrSettDebugTitle = 33059,
  kStrSettDebugSubtitle = 33060,
  kStrSettDefragTitle = 33061,
  kStrSettDefragSubtitle = 33062,
  kStrSettCacheTitle = 33063,
  kStrSettCacheSubtitle = 33064,
  kStrSettFATCacheTitle = 33350,
  kStrSettFATCacheSubtitle = 33351,
  kStrSettDefrag2Title = 33352,
  kStrSettDefrag2Subtitle = 33353,
  kStrSettPrgCtrlTitle = 33354,
  kStrSettPrgCtrlSubtitle = 33355,
  kStrSettBtnCtrlTitle = 33356,
  kStrSettBtnCtrlSubtitle = 33357,
  kStrSettFATBitmapTitle = 33358,
  kStrSettFATBitmapSubtitle = 33359,
  kStrSettSoundsTitle = 33371,
  kStrSettSoundsSubtitle = 33372,
  kStrSettShellTitle = 33375,
  kStrSettShellSubtitle = 33376,

  // Tab titles, in tab order.
  kStrSettTabFirst = 35700,

  kStrSettDblClickActivation = 35710,
  kStrSettUseClearType = 35711,
  kStrSettLogFolder = 35712,
  kStrSettLogFirst = 35713,  // "Log emergencies" ... "Log debug", in level order
  kStrSettTruncateLog = 35721,
  kStrSettPolicy = 35722,
  kStrSettPolicyDefault = 35723,
  kStrSettPolicyServer = 35724,
  kStrSettFileGrowth = 35725,
  kStrSettDefragFiles = 35726,
  kStrSettDefragFolders = 35727,
  kStrSettTrigger = 35728,
  kStrSettTriggerAll = 35729,
  kStrSettPercent = 35730,  // "%d%%"
  kStrSettForceFlush = 35731,
  kStrSettPreciseSearches = 35732,
  kStrSettReverseSearches = 35733,
  kStrSettFATCacheEnable = 35734,
  kStrSettFATCacheEntire = 35735,
  kStrSettFATCacheReadOnDemand = 35736,
  kStrSettFATCacheWriteBack = 35737,
  kStrSettTryToCache = 35738,
  kStrSettSectors = 35739,
  kStrSettClusterCacheEnable = 35740,
  kStrSettClusters = 35741,
  kStrSettEnableSounds = 35742,
  kStrSettBtnIsFlat = 35743,
  kStrSettBtnFlatBorder = 35744,
  kStrSettBtnFlatFocus = 35745,
  kStrSettBtnHasIcons = 35746,
  kStrSettPrgGradient = 35747,
  kStrSettPrgShowStatus = 35748,
  kStrSettPrgTotalTime = 35749,
  kStrSettCellSize = 35750,
  kStrSettCellSizeFirst = 35751,  // "Smaller" ... "Larger"
  kStrSettRefreshTime = 35756,
  kStrSettRefreshFirst = 35757,  // "Fast", "Default", "Slow", "Slower"
};
