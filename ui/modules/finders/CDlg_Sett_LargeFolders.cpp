#include "ui/modules/finders/CDlg_Sett_LargeFolders.h"

#include <QPushButton>

#include "app/Cfg.h"
#include "ui/modules/finders/FinderStrings.h"

namespace {

// A list of one item is not worth a scan.
constexpr int32_t kSmallestCount = 2;

}  // namespace

CDlg_Sett_LargeFolders::CDlg_Sett_LargeFolders(QWidget* pParent)
    : CFinderSettingsPage(kStrSettLargeFoldersTitle, kStrSettLargeFoldersSubtitle, UiIcon::kLargeFolders, pParent) {
  AddLines({{kIdSkipRAM, kStrSettSkipFoldersRAM},
            {kIdSkipStorage, kStrSettSkipFoldersStorage},
            {kIdSkipHidden, kStrSettSkipHidden},
            {kIdSkipReadOnly, kStrSettSkipReadOnly},
            {kIdSkipROM, kStrSettSkipROM},
            {kIdSkipSystem, kStrSettSkipSystem},
            {kIdCountLabel, kStrSettBiggestTop, kIdCount, kStrFoldersUnit},
            {kIdSkipMountPoints, kStrSettSkipMountPoints}});
  const LargeFolderSettings& s = g_Cfg.largeFolders;
  SetChecked(kIdSkipRAM, s.dwSkipRAM);
  SetChecked(kIdSkipStorage, s.dwSkipStorage);
  SetChecked(kIdSkipHidden, s.dwSkipHidden);
  SetChecked(kIdSkipReadOnly, s.dwSkipReadOnly);
  SetChecked(kIdSkipROM, s.dwSkipROM);
  SetChecked(kIdSkipSystem, s.dwSkipSystem);
  SetNumber(s.nMaxFolderCount);
  SetChecked(kIdSkipMountPoints, s.dwSkipMountPoints);
  UpdateEnabling();
}

void CDlg_Sett_LargeFolders::UpdateEnabling() {
  NextButton()->setEnabled(!(IsChecked(kIdSkipRAM) && IsChecked(kIdSkipStorage)) && Number() >= kSmallestCount);
}

void CDlg_Sett_LargeFolders::Store() {
  LargeFolderSettings& s = g_Cfg.largeFolders;
  s.nMaxFolderCount = Number();
  s.dwSkipStorage = IsChecked(kIdSkipStorage);
  s.dwSkipRAM = IsChecked(kIdSkipRAM);
  s.dwSkipMountPoints = IsChecked(kIdSkipMountPoints);
  s.dwSkipROM = IsChecked(kIdSkipROM);
  s.dwSkipSystem = IsChecked(kIdSkipSystem);
  s.dwSkipHidden = IsChecked(kIdSkipHidden);
  s.dwSkipReadOnly = IsChecked(kIdSkipReadOnly);
}
