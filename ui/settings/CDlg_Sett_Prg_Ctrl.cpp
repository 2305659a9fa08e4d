/*
 * Builds a settings page of three check boxes, each tied by address to a progress field of
 * g_Cfg.controls. The total time box depends on the status box, which UpdateEnabling enforces by
 * reading the tick on the page.
 */
#include "ui/settings/CDlg_Sett_Prg_Ctrl.h"

#include <QCheckBox>

#include "app/Cfg.h"
#include "resources/StringIds.h"

namespace {

using Page = CDlg_Sett_Prg_Ctrl;

// Only the dependent time box is indented, and its width shrinks by the same 8 units (156 to 148),
// so the right edges stay in line at 158.
constexpr PlacementRecord kNarrow[] = {
    {Page::kIdIsGradient, 2, 22, 156, 10, 0, 0, kFont8},
    {Page::kIdShowStatus, 2, 34, 156, 10, 0, 0, kFont8},
    {Page::kIdShowTotalTime, 10, 46, 148, 10, 0, 0, kFont8},
};
constexpr PlacementRecord kWide[] = {
    {Page::kIdIsGradient, 2, 22, 209, 10, 0, 0, kFont8},
    {Page::kIdShowStatus, 2, 34, 209, 10, 0, 0, kFont8},
    {Page::kIdShowTotalTime, 10, 46, 201, 10, 0, 0, kFont8},
};
constexpr auto kPortraitTable = SettingsTable(kNarrow, kScreenPortrait);
constexpr auto kLandscapeTable = SettingsTable(kWide, kScreenLandscape);
constexpr auto kSquareTable = SettingsTable(kNarrow, kScreenSquare);

}  // namespace

CDlg_Sett_Prg_Ctrl::CDlg_Sett_Prg_Ctrl(QWidget* pParent)
    : CSettingsPage(kStrSettPrgCtrlTitle, kStrSettPrgCtrlSubtitle, UiIcon::kReport, kChangeProgress, pParent) {
  ControlSettings& controls = g_Cfg.controls;
  AddCheckBox(kIdIsGradient, kStrSettPrgGradient, &controls.dwPrgCtrlIsGradient);
  AddCheckBox(kIdShowStatus, kStrSettPrgShowStatus, &controls.dwPrgCtrlShowStatus);
  AddCheckBox(kIdShowTotalTime, kStrSettPrgTotalTime, &controls.dwPrgCtrlShowTotalTime);
  RegisterTables(kPortraitTable.data(), kLandscapeTable.data(), kSquareTable.data());
}

// The time is part of the statistics line.
void CDlg_Sett_Prg_Ctrl::UpdateEnabling() {
  // Clearing the status box only disables the time box; its own tick is not touched here, so it
  // shows again unchanged.
  Control(kIdShowTotalTime)->setEnabled(static_cast<QCheckBox*>(Control(kIdShowStatus))->isChecked());
}
