#include "ui/modules/finders/CDlg_Sett_Duplicates.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/Cfg.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/finders/FinderStrings.h"

CDlg_Sett_Duplicates::CDlg_Sett_Duplicates(QWidget* pParent)
    : CFinderSettingsPage(kStrSettDupTitle, kStrSettDupSubtitle, UiIcon::kDuplicates, pParent) {
  AddLines({{kIdCRC, kStrSettCRC},
            {kIdStrictNames, kStrSettStrictNames},
            {kIdMinSizeLabel, kStrSettMinSize, kIdMinSize, kStrBytesUnit},
            {kIdSkipRAM, kStrSettSkipRAM},
            {kIdSkipStorage, kStrSettSkipStorage},
            {kIdSkipHidden, kStrSettSkipHidden},
            {kIdSkipReadOnly, kStrSettSkipReadOnly},
            {kIdSkipSystem, kStrSettSkipSystem},
            {kIdSkipROM, kStrSettSkipROM}});
  const DuplicateFinderSettings& s = g_Cfg.duplicateFinder;
  SetChecked(kIdCRC, s.dwCRC);
  SetChecked(kIdStrictNames, s.dwMatchNames);
  SetNumber(s.nMinSize);
  SetChecked(kIdSkipRAM, s.dwSkipRAM);
  SetChecked(kIdSkipStorage, s.dwSkipStorage);
  SetChecked(kIdSkipHidden, s.dwSkipHidden);
  SetChecked(kIdSkipReadOnly, s.dwSkipReadOnly);
  SetChecked(kIdSkipSystem, s.dwSkipSystem);
  SetChecked(kIdSkipROM, s.dwSkipROM);
  connect(CheckBox(kIdCRC), &QCheckBox::clicked, this, &CDlg_Sett_Duplicates::OnCRCClicked);
  UpdateEnabling();
}

void CDlg_Sett_Duplicates::OnCRCClicked() {
  if (IsChecked(kIdCRC)) return;
  const bool bWasStrict = IsChecked(kIdStrictNames);
  SetChecked(kIdStrictNames, true);
  UpdateEnabling();
  CMessageBoxService::Show(kBoxWarning,
                           FormatPageText(kStrSettCRCWarning, bWasStrict ? std::string() : LoadPageText(kStrSettCRCWarningStrict)),
                           LoadQText(kStrWarning), LoadQText(kStrSettCRCWarningHeader), kCRCWarningRememberID, this);
}

void CDlg_Sett_Duplicates::UpdateEnabling() {
  const bool bCRC = IsChecked(kIdCRC);
  CheckBox(kIdSkipROM)->setEnabled(!bCRC);
  NextButton()->setEnabled((bCRC || IsChecked(kIdStrictNames)) &&
                           !(IsChecked(kIdSkipRAM) && IsChecked(kIdSkipStorage)));
}

void CDlg_Sett_Duplicates::Store() {
  DuplicateFinderSettings& s = g_Cfg.duplicateFinder;
  s.nMinSize = Number();
  s.dwMatchNames = IsChecked(kIdStrictNames);
  s.dwCRC = IsChecked(kIdCRC);
  s.dwSkipRAM = IsChecked(kIdSkipRAM);
  s.dwSkipStorage = IsChecked(kIdSkipStorage);
  s.dwSkipReadOnly = IsChecked(kIdSkipReadOnly);
  s.dwSkipSystem = IsChecked(kIdSkipSystem);
  s.dwSkipHidden = IsChecked(kIdSkipHidden);
  s.dwSkipROM = IsChecked(kIdSkipROM);
}
