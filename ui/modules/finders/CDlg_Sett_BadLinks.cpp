#include "ui/modules/finders/CDlg_Sett_BadLinks.h"

#include <QPushButton>

#include "app/Cfg.h"
#include "ui/modules/finders/FinderStrings.h"

CDlg_Sett_BadLinks::CDlg_Sett_BadLinks(QWidget* pParent)
    : CFinderSettingsPage(kStrSettLinkTitle, kStrSettLinkSubtitle, UiIcon::kBadLinks, pParent) {
  AddLines({{kIdSkipRAM, kStrSettSkipRAM}, {kIdSkipStorage, kStrSettSkipStorage}});
  SetChecked(kIdSkipRAM, g_Cfg.shortcutFinder.dwSkipRAM);
  SetChecked(kIdSkipStorage, g_Cfg.shortcutFinder.dwSkipStorage);
  UpdateEnabling();
}

void CDlg_Sett_BadLinks::UpdateEnabling() {
  NextButton()->setEnabled(!(IsChecked(kIdSkipRAM) && IsChecked(kIdSkipStorage)));
}

void CDlg_Sett_BadLinks::Store() {
  g_Cfg.shortcutFinder.dwSkipRAM = IsChecked(kIdSkipRAM);
  g_Cfg.shortcutFinder.dwSkipStorage = IsChecked(kIdSkipStorage);
}
