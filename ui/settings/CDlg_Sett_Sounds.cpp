/*
 * Builds a settings page whose single check box is bound to the sound flag in g_Cfg.
 */
#include "ui/settings/CDlg_Sett_Sounds.h"

#include "app/Cfg.h"
#include "resources/StringIds.h"

namespace {

using Page = CDlg_Sett_Sounds;

constexpr PlacementRecord kNarrow[] = {{Page::kIdEnableSounds, 2, 22, 156, 10, 0, 0, kFont8}};
constexpr PlacementRecord kWide[] = {{Page::kIdEnableSounds, 2, 22, 209, 10, 0, 0, kFont8}};
constexpr auto kPortraitTable = SettingsTable(kNarrow, kScreenPortrait);
constexpr auto kLandscapeTable = SettingsTable(kWide, kScreenLandscape);
// Shares the narrow records with portrait, but SettingsTable puts the buttons at 88 instead of
// 137.
constexpr auto kSquareTable = SettingsTable(kNarrow, kScreenSquare);

}  // namespace

CDlg_Sett_Sounds::CDlg_Sett_Sounds(QWidget* pParent)
    : CSettingsPage(kStrSettSoundsTitle, kStrSettSoundsSubtitle, UiIcon::kInformation, kChangeSounds, pParent) {
  // With no change bit given, NoteChange falls back to the page's kChangeSounds.
  AddCheckBox(kIdEnableSounds, kStrSettEnableSounds, &g_Cfg.sounds.dwEnableSounds);
  RegisterTables(kPortraitTable.data(), kLandscapeTable.data(), kSquareTable.data());
}
