/*
 * Edits the filters of the large-file scan and the number of files it lists. Values travel from
 * g_Cfg.largeFiles through Lines into the controls, and StoreValues takes them back;
 * UpdateControls decides in between whether Next may be pressed.
 */
#include "ui/modules/finders/CDlg_Sett_LargeFiles.h"

#include <QPushButton>

#include "app/Cfg.h"
#include "resources/StringIds.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderIconSize = 32;
// A list of one item is not worth a scan.
constexpr int32_t kSmallestCount = 2;

std::vector<CCheckBoxPage::Box> Lines() {
  using Page = CDlg_Sett_LargeFiles;
  const LargeFileSettings& s = g_Cfg.largeFiles;
  return {{Page::kIdSkipRAM, kStrSettSkipRAM, s.dwSkipRAM},
          {Page::kIdSkipStorage, kStrSettSkipStorage, s.dwSkipStorage},
          {Page::kIdSkipReadOnly, kStrSettSkipReadOnly, s.dwSkipReadOnly},
          {Page::kIdSkipROM, kStrSettSkipROM, s.dwSkipROM},
          {Page::kIdSkipSystem, kStrSettSkipSystem, s.dwSkipSystem},
          {Page::kIdSkipHidden, kStrSettSkipHidden, s.dwSkipHidden},
          {Page::kIdCountLabel, kStrSettBiggestTop, static_cast<uint32_t>(s.nMaxFileCount), Page::kIdCount,
           kStrFilesUnit}};
}

}  // namespace

CDlg_Sett_LargeFiles::CDlg_Sett_LargeFiles(QWidget* pParent)
    : CCheckBoxPage(LoadQText(kStrSettLargeFilesTitle), LoadQText(kStrSettLargeFilesSubtitle),
                    DrawUiIcon(UiIcon::kLargeFiles, Scaled(kHeaderIconSize)), Lines(), pParent) {
  // Sets Next for the stored values before the user touches anything. A virtual call from the base
  // constructor would not reach this class's override, so the call is made here.
  UpdateControls();
}

void CDlg_Sett_LargeFiles::UpdateControls() {
  // Both conditions must hold: a place left to search and a count of at least 2. A count of 1
  // turns Next off even with no skip box ticked.
  NextButton()->setEnabled(!(IsTicked(kIdSkipRAM) && IsTicked(kIdSkipStorage)) && Number() >= kSmallestCount);
}

void CDlg_Sett_LargeFiles::StoreValues() {
  LargeFileSettings& s = g_Cfg.largeFiles;
  s.nMaxFileCount = Number();
  s.dwSkipStorage = Value(kIdSkipStorage);
  s.dwSkipRAM = Value(kIdSkipRAM);
  s.dwSkipROM = Value(kIdSkipROM);
  s.dwSkipSystem = Value(kIdSkipSystem);
  s.dwSkipHidden = Value(kIdSkipHidden);
  s.dwSkipReadOnly = Value(kIdSkipReadOnly);
}
