/*
 * Builds a settings page with two check boxes bound to launcher flags; the base class writes each
 * toggle straight into its flag. The placement tables are made at compile time from the records
 * here plus the OK and Cancel buttons.
 */
#include "ui/settings/CDlg_Sett_Shell.h"

#include "app/Cfg.h"
#include "resources/StringIds.h"

namespace {

using Page = CDlg_Sett_Shell;

constexpr PlacementRecord kNarrow[] = {
    {Page::kIdDblClickActivation, 2, 22, 156, 10, 0, 0, kFont8},
    {Page::kIdUseClearType, 2, 34, 156, 10, 0, 0, kFont8},
};
constexpr PlacementRecord kWide[] = {
    {Page::kIdDblClickActivation, 2, 22, 209, 10, 0, 0, kFont8},
    {Page::kIdUseClearType, 2, 34, 209, 10, 0, 0, kFont8},
};
constexpr auto kPortraitTable = SettingsTable(kNarrow, kScreenPortrait);
constexpr auto kLandscapeTable = SettingsTable(kWide, kScreenLandscape);
constexpr auto kSquareTable = SettingsTable(kNarrow, kScreenSquare);

}  // namespace

CDlg_Sett_Shell::CDlg_Sett_Shell(QWidget* pParent)
    : CSettingsPage(kStrSettShellTitle, kStrSettShellSubtitle, UiIcon::kInformation, kChangeActivation, pParent) {
  LauncherSettings& launcher = g_Cfg.launcher;
  // Each box passes its own change bit, so toggling ClearType alone leaves kChangeActivation
  // unset, and a double-click change does not empty the font cache.
  AddCheckBox(kIdDblClickActivation, kStrSettDblClickActivation, &launcher.dwDblClickActivation, false,
              kChangeActivation);
  AddCheckBox(kIdUseClearType, kStrSettUseClearType, &launcher.dwUseClearType, false, kChangeClearType);
  RegisterTables(kPortraitTable.data(), kLandscapeTable.data(), kSquareTable.data());
}
