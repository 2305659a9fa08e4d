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
