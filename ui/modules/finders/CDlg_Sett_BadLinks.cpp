/*
 * Shows two check boxes for the places the shortcut scan leaves out, filled from
 * g_Cfg.shortcutFinder and written back by StoreValues.
 */
#include "ui/modules/finders/CDlg_Sett_BadLinks.h"

#include <QPushButton>

#include "app/Cfg.h"
#include "resources/StringIds.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderIconSize = 32;

}  // namespace

CDlg_Sett_BadLinks::CDlg_Sett_BadLinks(QWidget* pParent)
    : CCheckBoxPage(LoadQText(kStrSettLinkTitle), LoadQText(kStrSettLinkSubtitle),
                    DrawUiIcon(UiIcon::kBadLinks, Scaled(kHeaderIconSize)),
                    {{kIdSkipRAM, kStrSettSkipRAM, g_Cfg.shortcutFinder.dwSkipRAM},
                     {kIdSkipStorage, kStrSettSkipStorage, g_Cfg.shortcutFinder.dwSkipStorage}},
                    pParent) {
  UpdateControls();
}

// Both boxes ticked would leave nowhere to search, so Next is off in that one case; with a single
// box ticked it stays on.
void CDlg_Sett_BadLinks::UpdateControls() { NextButton()->setEnabled(!(IsTicked(kIdSkipRAM) && IsTicked(kIdSkipStorage))); }

void CDlg_Sett_BadLinks::StoreValues() {
  g_Cfg.shortcutFinder.dwSkipRAM = Value(kIdSkipRAM);
  g_Cfg.shortcutFinder.dwSkipStorage = Value(kIdSkipStorage);
}
