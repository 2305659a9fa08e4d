#include "ui/modules/finders/CDlg_Sett_LargeFiles.h"

#include <QPushButton>

#include "app/Cfg.h"
#include "ui/modules/finders/FinderStrings.h"

namespace {

// A list of one item is not worth a scan.
constexpr int32_t kSmallestCount = 2;

}  // namespace

CDlg_Sett_LargeFiles::CDlg_Sett_LargeFiles(QWidget* pParent)
    : CFinderSettingsPage(kStrSettLargeFilesTitle, kStrSettLargeFilesSubtitle, UiIcon::kLargeFiles, pParent) {
  AddLines({{kIdSkipRAM, kStrSettSkipRAM},
            {kIdSkipStorage, kStrSettSkipStorage},
            {kIdSkipReadOnly, kStrSettSkipReadOnly},
            {kIdSkipROM, kStrSettSkipROM},
            {kIdSkipSystem, kStrSettSkipSystem},
            {kIdSkipHidden, kStrSettSkipHidden},
            {kIdCountLabel, kStrSettBiggestTop, kIdCount, kStrFilesUnit}});
  const LargeFileSettings& s = g_Cfg.largeFiles;
  SetChecked(kIdSkipRAM, s.dwSkipRAM);
  SetChecked(kIdSkipStorage, s.dwSkipStorage);
  SetChecked(kIdSkipReadOnly, s.dwSkipReadOnly);
  SetChecked(kIdSkipROM, s.dwSkipROM);
  SetChecked(kIdSkipSystem, s.dwSkipSystem);
  SetChecked(kIdSkipHidden, s.dwSkipHidden);
  SetNumber(s.nMaxFileCount);
  UpdateEnabling();
}

void CDlg_Sett_LargeFiles::UpdateEnabling() {
  NextButton()->setEnabled(!(IsChecked(kIdSkipRAM) && IsChecked(kIdSkipStorage)) && Number() >= kSmallestCount);
}

void CDlg_Sett_LargeFiles::Store() {
  LargeFileSettings& s = g_Cfg.largeFiles;
  s.nMaxFileCount = Number();
  s.dwSkipStorage = IsChecked(kIdSkipStorage);
  s.dwSkipRAM = IsChecked(kIdSkipRAM);
  s.dwSkipROM = IsChecked(kIdSkipROM);
  s.dwSkipSystem = IsChecked(kIdSkipSystem);
  s.dwSkipHidden = IsChecked(kIdSkipHidden);
  s.dwSkipReadOnly = IsChecked(kIdSkipReadOnly);
}
