/*
 * Builds a settings page of four check boxes, each tied by address to a field of g_Cfg.controls.
 * The control ids link the placement records, the boxes and the lookups in UpdateEnabling, so an
 * id must be the same in all three.
 */
#include "ui/settings/CDlg_Sett_Btn_Ctrl.h"

#include <QCheckBox>

#include "app/Cfg.h"
#include "resources/StringIds.h"

namespace {

using Page = CDlg_Sett_Btn_Ctrl;

// Portrait and square share these records. Both indents end at the same edge: 2 + 156 = 10 + 148 =
// 158; in kWide it is 2 + 209 = 10 + 201 = 211.
constexpr PlacementRecord kNarrow[] = {
    {Page::kIdIsFlat, 2, 22, 156, 10, 0, 0, kFont8},
    {Page::kIdFlatBorder, 10, 34, 148, 10, 0, 0, kFont8},
    {Page::kIdFlatFocus, 10, 46, 148, 10, 0, 0, kFont8},
    {Page::kIdHasIcons, 2, 60, 156, 10, 0, 0, kFont8},
};
constexpr PlacementRecord kWide[] = {
    {Page::kIdIsFlat, 2, 22, 209, 10, 0, 0, kFont8},
    {Page::kIdFlatBorder, 10, 34, 201, 10, 0, 0, kFont8},
    {Page::kIdFlatFocus, 10, 46, 201, 10, 0, 0, kFont8},
    {Page::kIdHasIcons, 2, 60, 209, 10, 0, 0, kFont8},
};
constexpr auto kPortraitTable = SettingsTable(kNarrow, kScreenPortrait);
constexpr auto kLandscapeTable = SettingsTable(kWide, kScreenLandscape);
constexpr auto kSquareTable = SettingsTable(kNarrow, kScreenSquare);

}  // namespace

CDlg_Sett_Btn_Ctrl::CDlg_Sett_Btn_Ctrl(QWidget* pParent)
    : CSettingsPage(kStrSettBtnCtrlTitle, kStrSettBtnCtrlSubtitle, UiIcon::kCheck, kChangeButtons, pParent) {
  ControlSettings& controls = g_Cfg.controls;
  AddCheckBox(kIdIsFlat, kStrSettBtnIsFlat, &controls.dwBtnIsFlat);
  AddCheckBox(kIdFlatBorder, kStrSettBtnFlatBorder, &controls.dwBtnDrawFlatBorder);
  AddCheckBox(kIdFlatFocus, kStrSettBtnFlatFocus, &controls.dwBtnDrawFlatFocus);
  AddCheckBox(kIdHasIcons, kStrSettBtnHasIcons, &controls.dwBtnHasIcons);
  // The tables have static storage, so these pointers stay valid however long the page lives.
  RegisterTables(kPortraitTable.data(), kLandscapeTable.data(), kSquareTable.data());
}

// Border and focus are drawn by flat buttons only; their values are kept.
void CDlg_Sett_Btn_Ctrl::UpdateEnabling() {
  // The cast relies on the constructor having added this id as a check box.
  const bool bFlat = static_cast<QCheckBox*>(Control(kIdIsFlat))->isChecked();
  Control(kIdFlatBorder)->setEnabled(bFlat);
  Control(kIdFlatFocus)->setEnabled(bFlat);
}
