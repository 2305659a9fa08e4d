/*
 * Builds a settings page that ties four check boxes and a list of sizes to g_Cfg.caches. One box
 * is added with an extra flag because its text means the opposite of its setting. UpdateEnabling
 * works from the ticks on the page, not from the settings, so it need not deal with that reversal.
 */
#include "ui/settings/CDlg_Sett_FAT_Cache.h"

#include <QCheckBox>

#include "app/Cfg.h"
#include "resources/StringIds.h"

namespace {

using Page = CDlg_Sett_FAT_Cache;

// The controls that depend on the first box are indented from 2 to 10. The boxes are 12 units
// apart, and the size list is set 2 higher than its labels because it is 4 taller.
constexpr PlacementRecord kNarrow[] = {
    {Page::kIdEnable, 2, 22, 156, 10, 0, 0, kFont8},
    {Page::kIdEntireFAT, 10, 34, 148, 10, 0, 0, kFont8},
    {Page::kIdReadOnDemand, 10, 46, 148, 10, 0, 0, kFont8},
    {Page::kIdWriteBack, 10, 58, 148, 10, 0, 0, kFont8},
    {Page::kIdInitSizeLabel, 10, 73, 45, 8, 0, 0, kFont8},
    {Page::kIdInitSize, 56, 71, 50, 12, 0, 0, kFont8},
    {Page::kIdSectorsLabel, 108, 73, 50, 8, 0, 0, kFont8},
};
constexpr PlacementRecord kWide[] = {
    {Page::kIdEnable, 2, 22, 209, 10, 0, 0, kFont8},
    {Page::kIdEntireFAT, 10, 34, 201, 10, 0, 0, kFont8},
    {Page::kIdReadOnDemand, 10, 46, 201, 10, 0, 0, kFont8},
    {Page::kIdWriteBack, 10, 58, 201, 10, 0, 0, kFont8},
    {Page::kIdInitSizeLabel, 10, 73, 45, 8, 0, 0, kFont8},
    {Page::kIdInitSize, 56, 71, 50, 12, 0, 0, kFont8},
    {Page::kIdSectorsLabel, 108, 73, 50, 8, 0, 0, kFont8},
};
constexpr auto kPortraitTable = SettingsTable(kNarrow, kScreenPortrait);
constexpr auto kLandscapeTable = SettingsTable(kWide, kScreenLandscape);
constexpr auto kSquareTable = SettingsTable(kNarrow, kScreenSquare);

}  // namespace

CDlg_Sett_FAT_Cache::CDlg_Sett_FAT_Cache(QWidget* pParent)
    : CSettingsPage(kStrSettFATCacheTitle, kStrSettFATCacheSubtitle, UiIcon::kBlocks, kChangeFATCache, pParent) {
  CacheSettings& caches = g_Cfg.caches;
  AddCheckBox(kIdEnable, kStrSettFATCacheEnable, &caches.dwFATCacheEnable);
  // The setting says the cache holds only part of the FAT; the box asks for all of it.
  AddCheckBox(kIdEntireFAT, kStrSettFATCacheEntire, &caches.dwFATCacheIsDynamic, true);
  AddCheckBox(kIdReadOnDemand, kStrSettFATCacheReadOnDemand, &caches.dwFATCacheIsReadOnDemand);
  AddCheckBox(kIdWriteBack, kStrSettFATCacheWriteBack, &caches.dwFATCacheIsWriteBack);
  AddLabel(kIdInitSizeLabel, kStrSettTryToCache);
  // The size list takes its limits from the configured range of the field and offers the powers of
  // two within it.
  const SettingRange sizes = g_Cfg.RangeOf(&caches.nFATCacheInitSize);
  AddList(kIdInitSize, PowerOfTwoEntries(sizes.nMin, sizes.nMax), &caches.nFATCacheInitSize);
  AddLabel(kIdSectorsLabel, kStrSettSectors);
  RegisterTables(kPortraitTable.data(), kLandscapeTable.data(), kSquareTable.data());
}

void CDlg_Sett_FAT_Cache::UpdateEnabling() {
  const bool bEnabled = static_cast<QCheckBox*>(Control(kIdEnable))->isChecked();
  const bool bEntire = static_cast<QCheckBox*>(Control(kIdEntireFAT))->isChecked();
  // The box for the entire FAT is switched here too, but its tick stays and still counts in the
  // next step.
  for (uint32_t nID : {kIdEntireFAT, kIdReadOnDemand, kIdWriteBack}) Control(nID)->setEnabled(bEnabled);
  // A size matters only for a partial cache, so the list needs the first box ticked and the second
  // clear.
  Control(kIdInitSize)->setEnabled(bEnabled && !bEntire);
}
