/*
 * Builds a settings page with two lists, cell size and refresh time, tied to fields of
 * g_Cfg.fatMap. StepEntries makes the evenly spaced choices of both lists. A stored value need not
 * be among them, so each list is given a function that picks the entry to show for it; these
 * functions only choose an entry and do not change the setting.
 */
#include "ui/settings/CDlg_Sett_FAT_Bitmap.h"

#include "app/Cfg.h"
#include "resources/StringIds.h"
#include "ui/frame/PageHelpers.h"

namespace {

using Page = CDlg_Sett_FAT_Bitmap;

constexpr int kRefreshSteps = 4;  // "Fast" ... "Slower", 250 ms apart
constexpr int32_t kRefreshStep = 250;
// Positions in the refresh list, where entry n stands for (n + 1) * 250 ms: 250, 500, 750 and
// 1000.
enum RefreshEntry : int { kRefreshFast = 0, kRefreshSlow = 2, kRefreshSlower = 3 };

constexpr PlacementRecord kNarrow[] = {
    {Page::kIdCellSizeLabel, 2, 24, 60, 8, 0, 0, kFont8},
    {Page::kIdCellSize, 64, 22, 94, 12, 0, 0, kFont8},
    {Page::kIdRefreshTimeLabel, 2, 38, 60, 8, 0, 0, kFont8},
    {Page::kIdRefreshTime, 64, 36, 94, 12, 0, 0, kFont8},
};
constexpr PlacementRecord kWide[] = {
    {Page::kIdCellSizeLabel, 2, 24, 60, 8, 0, 0, kFont8},
    {Page::kIdCellSize, 64, 22, 147, 12, 0, 0, kFont8},
    {Page::kIdRefreshTimeLabel, 2, 38, 60, 8, 0, 0, kFont8},
    {Page::kIdRefreshTime, 64, 36, 147, 12, 0, 0, kFont8},
};
constexpr auto kPortraitTable = SettingsTable(kNarrow, kScreenPortrait);
constexpr auto kLandscapeTable = SettingsTable(kWide, kScreenLandscape);
constexpr auto kSquareTable = SettingsTable(kNarrow, kScreenSquare);

// nCount entries of consecutive texts, of the values nFirst, nFirst + nStep ...
std::vector<CSettingsPage::ListEntry> StepEntries(uint32_t nFirstText, int nCount, int32_t nFirst, int32_t nStep) {
  std::vector<CSettingsPage::ListEntry> entries;
  // Text numbers and values advance together, so the texts must be consecutive in the string
  // table.
  for (int i = 0; i < nCount; ++i) entries.push_back({LoadQText(nFirstText + i), nFirst + i * nStep});
  return entries;
}

}  // namespace

CDlg_Sett_FAT_Bitmap::CDlg_Sett_FAT_Bitmap(QWidget* pParent)
    : CSettingsPage(kStrSettFATBitmapTitle, kStrSettFATBitmapSubtitle, UiIcon::kFragmentation, kChangeFATMap,
                    pParent) {
  FATMapSettings& map = g_Cfg.fatMap;
  AddLabel(kIdCellSizeLabel, kStrSettCellSize);
  // "Smaller" ... "Larger", one a cell size.
  const SettingRange cells = g_Cfg.RangeOf(&map.nCellSize);
  // Both ends of the range count, hence the + 1: a range of 2 to 5 would need four texts.
  AddList(kIdCellSize, StepEntries(kStrSettCellSmaller, cells.nMax - cells.nMin + 1, cells.nMin, 1), &map.nCellSize,
          CellSizeEntry);
  AddLabel(kIdRefreshTimeLabel, kStrSettRefreshTime);
  AddList(kIdRefreshTime, StepEntries(kStrSettRefreshFast, kRefreshSteps, kRefreshStep, kRefreshStep),
          &map.nRefreshTime, RefreshTimeEntry);
  RegisterTables(kPortraitTable.data(), kLandscapeTable.data(), kSquareTable.data());
}

int CDlg_Sett_FAT_Bitmap::CellSizeEntry(const std::vector<ListEntry>& entries, int32_t nCellSize) {
  // A negative result means that no entry has this value; the default size is then shown instead.
  const int nEntry = ExactEntry(entries, nCellSize);
  return nEntry >= 0 ? nEntry : ExactEntry(entries, g_Cfg.DefaultOf(&g_Cfg.fatMap.nCellSize));
}

// Every interval the map can run at shows as one of the four choices.
int CDlg_Sett_FAT_Bitmap::RefreshTimeEntry(const std::vector<ListEntry>& entries, int32_t nRefreshTime) {
  const int32_t nDefault = g_Cfg.DefaultOf(&g_Cfg.fatMap.nRefreshTime);
  // The two slowest choices are matched exactly: 3 * 250 = 750 and 4 * 250 = 1000.
  if (nRefreshTime == (kRefreshSlow + 1) * kRefreshStep) return kRefreshSlow;
  if (nRefreshTime == (kRefreshSlower + 1) * kRefreshStep) return kRefreshSlower;
  // The default itself and values outside 250 to 1000 show the default's entry, so 100 and 5000
  // look the same in the list.
  if (nRefreshTime == nDefault || nRefreshTime < kRefreshStep || nRefreshTime > kRefreshSteps * kRefreshStep)
    return ExactEntry(entries, nDefault);
  // What is left lies within the range but is neither 750, 1000 nor the default; 600, for example,
  // shows as the first entry.
  return kRefreshFast;
}
