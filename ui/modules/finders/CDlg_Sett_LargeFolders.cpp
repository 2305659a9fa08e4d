/*
 * Edits which folders the large-folder scan leaves out and how many it lists. Lines reads
 * g_Cfg.largeFolders to build the rows and StoreValues writes the same fields back, so a new
 * setting needs an entry in both, plus an ID of its own.
 */
#include "ui/modules/finders/CDlg_Sett_LargeFolders.h"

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
  using Page = CDlg_Sett_LargeFolders;
  const LargeFolderSettings& s = g_Cfg.largeFolders;
  // Rows with three values are check boxes; the count row adds a field ID and a unit text.
  // Number() takes no ID, so it is this row's field that UpdateControls and StoreValues read.
  return {{Page::kIdSkipRAM, kStrSettSkipFoldersRAM, s.dwSkipRAM},
          {Page::kIdSkipStorage, kStrSettSkipFoldersStorage, s.dwSkipStorage},
          {Page::kIdSkipHidden, kStrSettSkipHidden, s.dwSkipHidden},
          {Page::kIdSkipReadOnly, kStrSettSkipReadOnly, s.dwSkipReadOnly},
          {Page::kIdSkipROM, kStrSettSkipROM, s.dwSkipROM},
          {Page::kIdSkipSystem, kStrSettSkipSystem, s.dwSkipSystem},
          {Page::kIdCountLabel, kStrSettBiggestTop, static_cast<uint32_t>(s.nMaxFolderCount), Page::kIdCount,
           kStrFoldersUnit},
          {Page::kIdSkipMountPoints, kStrSettSkipMountPoints, s.dwSkipMountPoints}};
}

}  // namespace

CDlg_Sett_LargeFolders::CDlg_Sett_LargeFolders(QWidget* pParent)
    : CCheckBoxPage(LoadQText(kStrSettLargeFoldersTitle), LoadQText(kStrSettLargeFoldersSubtitle),
                    DrawUiIcon(UiIcon::kLargeFolders, Scaled(kHeaderIconSize)), Lines(), pParent) {
  UpdateControls();
}

void CDlg_Sett_LargeFolders::UpdateControls() {
  // With storage skipped, RAM searched and a count of 2, Next is on; lowering the count to 1 or
  // skipping RAM as well turns it off.
  NextButton()->setEnabled(!(IsTicked(kIdSkipRAM) && IsTicked(kIdSkipStorage)) && Number() >= kSmallestCount);
}

void CDlg_Sett_LargeFolders::StoreValues() {
  LargeFolderSettings& s = g_Cfg.largeFolders;
  s.nMaxFolderCount = Number();
  s.dwSkipStorage = Value(kIdSkipStorage);
  s.dwSkipRAM = Value(kIdSkipRAM);
  s.dwSkipMountPoints = Value(kIdSkipMountPoints);
  s.dwSkipROM = Value(kIdSkipROM);
  s.dwSkipSystem = Value(kIdSkipSystem);
  s.dwSkipHidden = Value(kIdSkipHidden);
  s.dwSkipReadOnly = Value(kIdSkipReadOnly);
}
