/*
 * Builds a settings page that ties a check box and a list of sizes to two fields of g_Cfg.caches.
 * The list offers powers of two within the range g_Cfg gives for the field, and UpdateEnabling
 * lets it be used only while the box is ticked.
 */
#include "ui/settings/CDlg_Sett_Cache.h"

#include <QCheckBox>

#include "app/Cfg.h"
#include "resources/StringIds.h"

namespace {

using Page = CDlg_Sett_Cache;

constexpr PlacementRecord kNarrow[] = {
    {Page::kIdEnable, 2, 22, 156, 10, 0, 0, kFont8},
    {Page::kIdInitSizeLabel, 10, 37, 45, 8, 0, 0, kFont8},
    {Page::kIdInitSize, 56, 35, 50, 12, 0, 0, kFont8},
    {Page::kIdClustersLabel, 108, 37, 50, 8, 0, 0, kFont8},
};
// Only the check box is wider than in kNarrow; label, list and unit keep their places, the row
// ending at 108 + 50 = 158.
constexpr PlacementRecord kWide[] = {
    {Page::kIdEnable, 2, 22, 209, 10, 0, 0, kFont8},
    {Page::kIdInitSizeLabel, 10, 37, 45, 8, 0, 0, kFont8},
    {Page::kIdInitSize, 56, 35, 50, 12, 0, 0, kFont8},
    {Page::kIdClustersLabel, 108, 37, 50, 8, 0, 0, kFont8},
};
constexpr auto kPortraitTable = SettingsTable(kNarrow, kScreenPortrait);
constexpr auto kLandscapeTable = SettingsTable(kWide, kScreenLandscape);
constexpr auto kSquareTable = SettingsTable(kNarrow, kScreenSquare);

}  // namespace

CDlg_Sett_Cache::CDlg_Sett_Cache(QWidget* pParent)
    : CSettingsPage(kStrSettCacheTitle, kStrSettCacheSubtitle, UiIcon::kBlocks, kChangeClusterCache, pParent) {
  CacheSettings& caches = g_Cfg.caches;
  AddCheckBox(kIdEnable, kStrSettClusterCacheEnable, &caches.dwClusterCacheEnable);
  AddLabel(kIdInitSizeLabel, kStrSettTryToCache);
  // The limits are looked up by the field's address, so the choices follow the configured range.
  const SettingRange sizes = g_Cfg.RangeOf(&caches.nClusterCacheInitSize);
  AddList(kIdInitSize, PowerOfTwoEntries(sizes.nMin, sizes.nMax), &caches.nClusterCacheInitSize);
  AddLabel(kIdClustersLabel, kStrSettClusters);
  RegisterTables(kPortraitTable.data(), kLandscapeTable.data(), kSquareTable.data());
}

void CDlg_Sett_Cache::UpdateEnabling() {
  // Reads the box rather than the setting, and leaves the chosen size unchanged.
  Control(kIdInitSize)->setEnabled(static_cast<QCheckBox*>(Control(kIdEnable))->isChecked());
}
