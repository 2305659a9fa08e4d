/*
 * Builds the settings page for the defragmenter's policy, growth space, item kinds and trigger.
 * The constructor ties each list and check box to a field of g_Cfg.defrag by address, so no code
 * here copies values, and then hands over one placement table for each screen shape. The
 * percentage lists are generated, with steps that widen as the numbers rise. UpdateEnabling greys
 * the growth list unless the server policy is chosen.
 */
#include "ui/modules/defrag/CDlg_Sett_Defrag.h"

#include <QComboBox>

#include "app/Cfg.h"
#include "resources/StringIds.h"
#include "ui/frame/PageHelpers.h"

namespace {

using Page = CDlg_Sett_Defrag;

constexpr PlacementRecord kPortrait[] = {
    {Page::kIdPolicyLabel, 2, 22, 156, 8, 0, 0, kFont8},
    {Page::kIdPolicy, 2, 31, 156, 12, 0, 0, kFont8},
    {Page::kIdFileGrowthLabel, 2, 46, 156, 8, 0, 0, kFont8},
    {Page::kIdFileGrowth, 2, 55, 156, 12, 0, 0, kFont8},
    {Page::kIdDefragmentFiles, 2, 71, 156, 10, 0, 0, kFont8},
    {Page::kIdDefragmentFolders, 2, 83, 156, 10, 0, 0, kFont8},
    {Page::kIdTriggerLabel, 2, 97, 156, 8, 0, 0, kFont8},
    {Page::kIdTrigger, 2, 106, 156, 12, 0, 0, kFont8},
};
// Labels stand beside their lists here and sit 2 units lower: a list is 12 high and a label 8, so
// (12 - 8) / 2 centres it. The lists end at 74 + 137 = 211, and so does the second check box at
// 108 + 103.
constexpr PlacementRecord kLandscape[] = {
    {Page::kIdPolicyLabel, 2, 23, 70, 8, 0, 0, kFont8},
    {Page::kIdPolicy, 74, 21, 137, 12, 0, 0, kFont8},
    {Page::kIdFileGrowthLabel, 2, 37, 70, 8, 0, 0, kFont8},
    {Page::kIdFileGrowth, 74, 35, 137, 12, 0, 0, kFont8},
    {Page::kIdDefragmentFiles, 2, 50, 104, 10, 0, 0, kFont8},
    {Page::kIdDefragmentFolders, 108, 50, 103, 10, 0, 0, kFont8},
    {Page::kIdTriggerLabel, 2, 65, 70, 8, 0, 0, kFont8},
    {Page::kIdTrigger, 74, 63, 137, 12, 0, 0, kFont8},
};
constexpr PlacementRecord kSquare[] = {
    {Page::kIdPolicyLabel, 2, 23, 62, 8, 0, 0, kFont8},
    {Page::kIdPolicy, 66, 21, 92, 12, 0, 0, kFont8},
    {Page::kIdFileGrowthLabel, 2, 37, 62, 8, 0, 0, kFont8},
    {Page::kIdFileGrowth, 66, 35, 92, 12, 0, 0, kFont8},
    {Page::kIdDefragmentFiles, 2, 50, 77, 10, 0, 0, kFont8},
    {Page::kIdDefragmentFolders, 81, 50, 77, 10, 0, 0, kFont8},
    {Page::kIdTriggerLabel, 2, 65, 62, 8, 0, 0, kFont8},
    {Page::kIdTrigger, 66, 63, 92, 12, 0, 0, kFont8},
};
constexpr auto kPortraitTable = SettingsTable(kPortrait, kScreenPortrait);
constexpr auto kLandscapeTable = SettingsTable(kLandscape, kScreenLandscape);
constexpr auto kSquareTable = SettingsTable(kSquare, kScreenSquare);

// Percentage lists step the wider the higher they go: by 5 below 50, by 10
// below 100, then to 120, 150 and on by 50.
constexpr struct {
  // The bound is exclusive: 45 still steps by 5, while 50 goes on to the next record and steps by
  // 10. PercentStep takes the first record that fits, so the records must stay in rising order.
  int32_t nBelow;
  int32_t nStep;
} kPercentSteps[] = {{50, 5}, {100, 10}, {120, 20}, {150, 30}};
constexpr int32_t kWidestPercentStep = 50;
constexpr int32_t kFirstTrigger = 5;
constexpr int32_t kLastTrigger = 90;

int32_t PercentStep(int32_t nPercent) {
  for (const auto& step : kPercentSteps)
    if (nPercent < step.nBelow) return step.nStep;
  return kWidestPercentStep;
}

std::vector<CSettingsPage::ListEntry> PercentEntries(int32_t nFirst, int32_t nLast) {
  std::vector<CSettingsPage::ListEntry> entries;
  // The step is chosen from the value just listed, which gives 45, 50, 60 and later 100, 120, 150,
  // 200. nLast is listed only when a step lands on it: a limit of 110 would end the list at 100.
  for (int32_t nPercent = nFirst; nPercent <= nLast; nPercent += PercentStep(nPercent))
    entries.push_back({FormatPageText(kStrSettPercent, nPercent), nPercent});
  return entries;
}

}  // namespace

CDlg_Sett_Defrag::CDlg_Sett_Defrag(QWidget* pParent)
    : CSettingsPage(kStrSettDefragTitle, kStrSettDefragSubtitle, UiIcon::kDefragment, kChangeDefrag, pParent) {
  DefragSettings& defrag = g_Cfg.defrag;
  AddLabel(kIdPolicyLabel, kStrSettPolicy);
  AddList(kIdPolicy,
          {{LoadQText(kStrSettPolicyDefault), kPolicyDefault}, {LoadQText(kStrSettPolicyServer), kPolicyServer}},
          &defrag.dwPolicy);
  AddLabel(kIdFileGrowthLabel, kStrSettFileGrowth);
  // The growth list takes its bounds from the range the settings hold for this very field, looked
  // up by its address, so no second copy of the limits has to be kept here.
  const SettingRange growth = g_Cfg.RangeOf(&defrag.nFileGrowth);
  AddList(kIdFileGrowth, PercentEntries(growth.nMin, growth.nMax), &defrag.nFileGrowth);
  AddCheckBox(kIdDefragmentFiles, kStrSettDefragFiles, &defrag.dwDefragmentFiles);
  AddCheckBox(kIdDefragmentFolders, kStrSettDefragFolders, &defrag.dwDefragmentFolders);
  AddLabel(kIdTriggerLabel, kStrSettTrigger);
  // The entry with value 0 has to be put in by hand, as the generated ones start at 5. With 5 to
  // 50 by fives and 60 to 90 by tens, the list has 15 entries.
  std::vector<ListEntry> triggers = {{LoadQText(kStrSettTriggerAll), 0}};
  for (const ListEntry& entry : PercentEntries(kFirstTrigger, kLastTrigger)) triggers.push_back(entry);
  AddList(kIdTrigger, std::move(triggers), &defrag.nFragmentationTrigger);
  RegisterTables(kPortraitTable.data(), kLandscapeTable.data(), kSquareTable.data());
}

// Growth space only matters to the server policy.
void CDlg_Sett_Defrag::UpdateEnabling() {
  const auto* policy = static_cast<QComboBox*>(Control(kIdPolicy));
  // A list index is compared with a policy value, which works because the constructor adds the
  // default policy first (0) and the server policy second (1). Keep that order when adding a
  // policy.
  Control(kIdFileGrowth)->setEnabled(policy->currentIndex() == kPolicyServer);
}
