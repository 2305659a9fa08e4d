/*
 * Lets the user choose how duplicates are compared and which files are left out. Lines turns
 * g_Cfg.duplicateFinder into the page's rows, UpdateControls keeps Next in step with the ticks,
 * and StoreValues writes the controls back to the same settings.
 */
#include "ui/modules/finders/CDlg_Sett_Duplicates.h"

#include <QCheckBox>
#include <QPushButton>

#include "app/Cfg.h"
#include "resources/StringIds.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderIconSize = 32;

std::vector<CCheckBoxPage::Box> Lines() {
  using Page = CDlg_Sett_Duplicates;
  const DuplicateFinderSettings& s = g_Cfg.duplicateFinder;
  return {{Page::kIdCRC, kStrSettCRC, s.dwCRC},
          {Page::kIdStrictNames, kStrSettStrictNames, s.dwMatchNames},
          {Page::kIdMinSizeLabel, kStrSettMinSize, static_cast<uint32_t>(s.nMinSize), Page::kIdMinSize, kStrBytesUnit},
          {Page::kIdSkipRAM, kStrSettSkipRAM, s.dwSkipRAM},
          {Page::kIdSkipStorage, kStrSettSkipStorage, s.dwSkipStorage},
          {Page::kIdSkipHidden, kStrSettSkipHidden, s.dwSkipHidden},
          {Page::kIdSkipReadOnly, kStrSettSkipReadOnly, s.dwSkipReadOnly},
          {Page::kIdSkipSystem, kStrSettSkipSystem, s.dwSkipSystem},
          {Page::kIdSkipROM, kStrSettSkipROM, s.dwSkipROM}};
}

}  // namespace

CDlg_Sett_Duplicates::CDlg_Sett_Duplicates(QWidget* pParent)
    : CCheckBoxPage(LoadQText(kStrSettDupTitle), LoadQText(kStrSettDupSubtitle),
                    DrawUiIcon(UiIcon::kDuplicates, Scaled(kHeaderIconSize)), Lines(), pParent) {
  // Qt emits clicked for the user's clicks but not for setChecked, so ticks set by code do not
  // bring up the warning.
  connect(CheckBox(kIdCRC), &QCheckBox::clicked, this, &CDlg_Sett_Duplicates::OnCRCClicked);
  UpdateControls();
}

void CDlg_Sett_Duplicates::OnCRCClicked() {
  if (IsTicked(kIdCRC)) return;
  // Read before the next line ticks the box; afterwards it would be true every time and the extra
  // text about name matching would never be shown.
  const bool bWasStrict = IsTicked(kIdStrictNames);
  CheckBox(kIdStrictNames)->setChecked(true);
  UpdateControls();
  CMessageBoxService::Show(kBoxWarning,
                           FormatPageText(kStrSettCRCWarning, bWasStrict ? std::string() : LoadPageText(kStrSettCRCWarningStrict)),
                           LoadQText(kStrWarning), LoadQText(kStrSettCRCWarningHeader), kCRCWarningRememberID, this);
}

void CDlg_Sett_Duplicates::UpdateControls() {
  const bool bCRC = IsTicked(kIdCRC);
  CheckBox(kIdSkipROM)->setEnabled(!bCRC);
  // A scan needs a way to compare (CRC or names) and a place to look. With CRC off, names on and
  // only RAM skipped, this gives true && !(true && false), so Next is on.
  NextButton()->setEnabled((bCRC || IsTicked(kIdStrictNames)) && !(IsTicked(kIdSkipRAM) && IsTicked(kIdSkipStorage)));
}

void CDlg_Sett_Duplicates::StoreValues() {
  DuplicateFinderSettings& s = g_Cfg.duplicateFinder;
  s.nMinSize = Number();
  s.dwMatchNames = Value(kIdStrictNames);
  s.dwCRC = Value(kIdCRC);
  s.dwSkipRAM = Value(kIdSkipRAM);
  s.dwSkipStorage = Value(kIdSkipStorage);
  s.dwSkipReadOnly = Value(kIdSkipReadOnly);
  s.dwSkipSystem = Value(kIdSkipSystem);
  s.dwSkipHidden = Value(kIdSkipHidden);
  s.dwSkipROM = Value(kIdSkipROM);
}
