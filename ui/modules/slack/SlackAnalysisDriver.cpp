/*
 * Runs the slack analysis as a chain of pages and fills the report at its end. The page lambdas
 * share two vectors, volumes and stats, which the chooser sizes together so that one index serves
 * both. The analysis page's figures are put into stats, and the statistics page and the report
 * read them from there. The lambdas capture these locals by reference, so they are valid only
 * while ACT_SlackAnalysis runs.
 */
#include "ui/modules/slack/SlackAnalysisDriver.h"

#include <vector>

#include "resources/StringIds.h"
#include "storage/FSUtil.h"
#include "tools/slack/FSStats.h"
#include "ui/frame/CPageChain.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/CVolumeChooserPage.h"
#include "ui/frame/Dispatcher.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/slack/CDlg_Slack_Analysis.h"
#include "ui/modules/slack/CDlg_Slack_Stats.h"
#include "ui/modules/slack/SlackTexts.h"

namespace {

constexpr uint64_t kPercent = 100;
// 2^64: the first product that no longer fits a 64-bit count.
constexpr float kCountLimit = 18446744073709551616.0f;

// Pairs a label with a pointer to the FSSTATS member it shows, so a further count needs only a new
// line in kCountRows.
struct CountRow {
  uint32_t nLabel;
  uint32_t FSSTATS::*pCount;
};

const CountRow kCountRows[] = {
    {kStrRowFileCount, &FSSTATS::dwFileCount},           {kStrRowFolderCount, &FSSTATS::dwFolderCount},
    {kStrRowArchiveFiles, &FSSTATS::dwArchiveFiles},     {kStrRowArchiveFolders, &FSSTATS::dwArchiveFolders},
    {kStrRowReadOnlyFiles, &FSSTATS::dwReadOnlyFiles},   {kStrRowReadOnlyFolders, &FSSTATS::dwReadOnlyFolders},
    {kStrRowHiddenFiles, &FSSTATS::dwHiddenFiles},       {kStrRowHiddenFolders, &FSSTATS::dwHiddenFolders},
    {kStrRowSystemFiles, &FSSTATS::dwSystemFiles},       {kStrRowSystemFolders, &FSSTATS::dwSystemFolders},
};

}  // namespace

// The division by 100 comes first and in whole numbers, so a remainder of up to 99 bytes is
// dropped: 1050 bytes at 50 percent give 10 * 50 = 500, not 525.
uint64_t TheoreticalWaste(uint64_t qwMountSize, float fSlackPct) {
  const float fWaste = static_cast<float>(qwMountSize / kPercent) * fSlackPct;
  // Converting a float of 2^64 or more to uint64_t is undefined in C++, so such a product is cut
  // to UINT64_MAX before the cast.
  return fWaste >= kCountLimit ? UINT64_MAX : static_cast<uint64_t>(fWaste);
}

void FillSlackReport(CReportPage* pReport, const std::string& volumeName, const FSSTATS& s) {
  pReport->SetTitles(LoadQText(kStrSlackReportTitle), FormatPageText(kStrSlackReportSubtitle, volumeName));
  pReport->AddRow(LoadQText(kStrRowVolume), QString::fromStdString(volumeName), kRowSuccess);
  pReport->AddRow(LoadQText(kStrRowSize), SizedAmountText(s.qwMountSize), kRowSuccess);
  pReport->AddRow(LoadQText(kStrRowUsedOS), SizedAmountText(s.qwFileSize + s.qwFolderSize), kRowSuccess);
  pReport->AddRow(LoadQText(kStrRowUsedActual), SizedAmountText(s.qwFileSizeOnDisk + s.qwFolderSizeOnDisk),
                  kRowSuccess);
  pReport->AddRow(LoadQText(kStrRowCurrentClusterSize), static_cast<int32_t>(s.dwClusterSize),
                  " " + LoadQText(kStrBytesUnit), kRowSuccess, true);
  for (const CountRow& row : kCountRows)
    pReport->AddRow(LoadQText(row.nLabel), static_cast<int32_t>(s.*row.pCount), QString(), kRowSuccess, true);
  // Each cluster size adds four rows: the size itself, its slack percentage, the wasted bytes and
  // the theoretical waste. The volume's own size differs only in its label.
  for (int k = 0; k < FSSTATS::kSlackSizes; ++k) {
    const uint32_t dwSize = FSSTATS::SlackClusterSize(k);
    const SLACKINFO& slack = s.aSlack[k];
    pReport->AddRow(LoadQText(dwSize == s.dwClusterSize ? kStrRowClusterSizeCurrent : kStrRowClusterSize),
                    ClusterSizeText(dwSize), kRowTool);
    pReport->AddPercentRow(LoadQText(kStrRowSlack), slack.fSlackPct, QString(), kRowInformation, true);
    pReport->AddRow(LoadQText(kStrRowWastedSpace), SizedAmountText(slack.qwSlackBytes), kRowInformation);
    pReport->AddRow(LoadQText(kStrRowTheoreticalWaste),
                    SizedAmountText(TheoreticalWaste(s.qwMountSize, slack.fSlackPct)), kRowInformation);
  }
}

int ACT_SlackAnalysis(QWidget* pLauncher) {
  std::vector<std::string> volumes;
  // The figures of each volume's last analysis, for its statistics page
  // and report (Back may lead to an earlier volume's pages).
  std::vector<FSSTATS> stats;

  const auto chooser = [&](std::vector<std::string>* pVolumes) {
    CVolumeChooserPage page(CVolumeChooserPage::kModeSlack, pLauncher);
    const int nResult = page.exec();
    // Only Next replaces the shared vectors; any other result leaves the earlier choice and its
    // figures as they were.
    if (nResult == kPageNext) {
      *pVolumes = page.SelectedFolders();
      volumes.clear();
      // The names keep the order of the folders given to the chain, while the pages show only the
      // name part.
      for (const std::string& folder : *pVolumes) volumes.push_back(CFSUtil::GetFileNamePart(folder));
      // Makes one blank record per volume, so the analysis can store by index, and drops the
      // figures of an earlier choice.
      stats.assign(volumes.size(), FSSTATS());
    }
    return nResult;
  };
  const auto analysis = [&](size_t nVolume) {
    CDlg_Slack_Analysis page(volumes[nVolume], pLauncher);
    const int nResult = page.exec();
    // The figures are taken whatever the result was, and before the page is destroyed; analysing a
    // volume again overwrites its record.
    stats[nVolume] = page.Stats();
    return nResult;
  };
  const auto statistics = [&](size_t nVolume) {
    CDlg_Slack_Stats page(volumes[nVolume], stats[nVolume], pLauncher);
    return page.exec();
  };
  const auto report = [&](size_t nVolume, bool bLast) {
    CReportPage page(pLauncher);
    FillSlackReport(&page, volumes[nVolume], stats[nVolume]);
    page.SetNotLast(!bLast);
    return page.exec();
  };
  // The analysis must stand before the statistics, which copy the record it has just stored.
  CPageChain::RunPerVolume(chooser, {analysis, statistics}, report);
  return 1;
}

void RegisterSlackAnalysis(CDispatcher& dispatcher) { dispatcher.SetDriver(kActSlackAnalysis, &ACT_SlackAnalysis); }
