/*
 * Builds a settings page of three check boxes, each tied by address to a field of g_Cfg.defrag.
 * Whether the flush box can be used depends on g_Cfg.caches, which this page reads but does not
 * edit.
 */
#include "ui/modules/defrag/CDlg_Sett_Defrag2.h"

#include "app/Cfg.h"
#include "resources/StringIds.h"

namespace {

using Page = CDlg_Sett_Defrag2;

constexpr PlacementRecord kNarrow[] = {
    {Page::kIdForceFlush, 2, 22, 156, 10, 0, 0, kFont8},
    {Page::kIdPreciseSearches, 2, 34, 156, 10, 0, 0, kFont8},
    {Page::kIdReverseSearches, 2, 46, 156, 10, 0, 0, kFont8},
};
constexpr PlacementRecord kWide[] = {
    {Page::kIdForceFlush, 2, 22, 209, 10, 0, 0, kFont8},
    {Page::kIdPreciseSearches, 2, 34, 209, 10, 0, 0, kFont8},
    {Page::kIdReverseSearches, 2, 46, 209, 10, 0, 0, kFont8},
};
constexpr auto kPortraitTable = SettingsTable(kNarrow, kScreenPortrait);
constexpr auto kLandscapeTable = SettingsTable(kWide, kScreenLandscape);
// The narrow rows serve portrait and square screens alike, ending at 2 + 156 = 158; the landscape
// rows reach 2 + 209 = 211.
constexpr auto kSquareTable = SettingsTable(kNarrow, kScreenSquare);

}  // namespace

CDlg_Sett_Defrag2::CDlg_Sett_Defrag2(QWidget* pParent)
    : CSettingsPage(kStrSettDefrag2Title, kStrSettDefrag2Subtitle, UiIcon::kDefragment, kChangeDefrag, pParent) {
  DefragSettings& defrag = g_Cfg.defrag;
  AddCheckBox(kIdForceFlush, kStrSettForceFlush, &defrag.dwForceFlushWBFATCache);
  AddCheckBox(kIdPreciseSearches, kStrSettPreciseSearches, &defrag.dwPreciseFreeClusterChainSearches);
  AddCheckBox(kIdReverseSearches, kStrSettReverseSearches, &defrag.dwReverseSearches);
  RegisterTables(kPortraitTable.data(), kLandscapeTable.data(), kSquareTable.data());
}

// Only a write-back FAT cache has anything to flush; the FAT cache page
// may have changed that since this page was last shown.
void CDlg_Sett_Defrag2::UpdateEnabling() {
  const CacheSettings& caches = g_Cfg.caches;
  // Both flags must be set, since the write-back flag may still be on while the cache itself is
  // off. Disabling the box does not change its tick.
  Control(kIdForceFlush)->setEnabled(caches.dwFATCacheEnable && caches.dwFATCacheIsWriteBack);
}
