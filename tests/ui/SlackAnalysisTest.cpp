/*
 * Checks the slack analysis against figures worked out separately from the card images with
 * command-line tools. The large test walks the launcher's whole chain of pages with a PageScript,
 * collects what each page shows, and compares the reports with those made from ExpectedStats. The
 * smaller tests give a hand-made FSSTATS to the report, the statistics page and the chart, and pin
 * down their wording, rounding and timing.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "platform/TestHooks.h"
#include "tests/FatImageTools.h"
#include "tests/ui/DemoChain.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "tools/slack/FSStats.h"
#include "ui/controls/CChartCtrl.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/CVolumeChooserPage.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/modules/slack/CDlg_Slack_Analysis.h"
#include "ui/modules/slack/CDlg_Slack_Stats.h"
#include "ui/modules/slack/SlackAnalysisDriver.h"

namespace {

using Analysis = CDlg_Slack_Analysis;
using Statistics = CDlg_Slack_Stats;

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The number after "key" in minfo's output ("cluster size: 4 sectors").
uint32_t MinfoNumber(const std::string& output, const std::string& key) {
  // A missing key gives 0. Otherwise stoul skips the blanks and stops behind the digits, so "4
  // sectors" gives 4.
  const size_t at = output.find(key);
  return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(output.substr(at + key.size())));
}

// The percentage is of the space on disk, not of the file size: 1000 bytes in 4096 waste 3096
// bytes, or 75.59%. An empty volume gives 0 instead of a division by zero.
void ComputeSlack(uint64_t qwSize, uint64_t qwOnDisk, float* pPct, uint64_t* pBytes) {
  *pBytes = qwOnDisk - qwSize;
  *pPct = qwOnDisk ? (static_cast<float>(qwOnDisk) - static_cast<float>(qwSize)) * 100 / static_cast<float>(qwOnDisk)
                   : 0;
}

// The figures a collection must give for a card, from what the reference
// tools list on its image: every entry with its size and attributes, and
// the cluster size. The mount size is the volume table's.
FSSTATS ExpectedStats(const std::string& image, uint64_t qwMountSize) {
  FSSTATS s;
  s.qwMountSize = qwMountSize;
  const std::string info = fatimage::Run("minfo -i " + fatimage::Quote(image)).output;
  // The first number is in sectors, so 4 sectors of 512 bytes make clusters of 2048.
  s.dwClusterSize = MinfoNumber(info, "cluster size: ") * MinfoNumber(info, "sector size: ");
  std::map<std::string, std::string> attributes;
  // Two separate listings are joined by path. FAT names don't differ by case alone, so lower case
  // is a safe key even if the tools write names differently.
  for (const auto& [path, letters] : fatimage::ListAttributes(image)) attributes[Lower(path)] = letters;
  for (const fatimage::ListedEntry& entry : fatimage::ListTree(image)) {
    // Entries in the root have no folder and so get no slash in front. A path without listed
    // attributes gives an empty string and counts for none of them.
    const std::string& letters = attributes[Lower(entry.folder.empty() ? entry.name : entry.folder + "/" + entry.name)];
    const auto has = [&](char c) { return letters.find(c) != std::string::npos ? 1u : 0u; };
    if (entry.directory) {
      ++s.dwFolderCount;
      s.dwArchiveFolders += has('A');
      s.dwReadOnlyFolders += has('R');
      s.dwHiddenFolders += has('H');
      s.dwSystemFolders += has('S');
      // Folders are only counted; their clusters belong neither to the used space nor to the
      // slack.
      continue;
    }
    ++s.dwFileCount;
    s.dwArchiveFiles += has('A');
    s.dwReadOnlyFiles += has('R');
    s.dwHiddenFiles += has('H');
    s.dwSystemFiles += has('S');
    s.qwFileSize += entry.size;
    // Rounded for each file, since each one wastes the end of its own last cluster: two files of
    // 1000 bytes take 8192 bytes in 4096-byte clusters, while rounding their sum would give 4096.
    s.qwFileSizeOnDisk += CFSStats::RoundUpToCluster(entry.size, s.dwClusterSize);
    for (int k = 0; k < FSSTATS::kSlackSizes; ++k)
      s.aSlack[k].qwSizeOnDisk += CFSStats::RoundUpToCluster(entry.size, FSSTATS::SlackClusterSize(k));
  }
  // Has to wait for the complete totals, as a percentage can't be added up file by file.
  ComputeSlack(s.qwFileSize, s.qwFileSizeOnDisk, &s.fSlackPct, &s.qwSlackBytes);
  for (SLACKINFO& slack : s.aSlack) ComputeSlack(s.qwFileSize, slack.qwSizeOnDisk, &slack.fSlackPct, &slack.qwSlackBytes);
  return s;
}

// Takes only label and value, in row order; the style of a row isn't compared here.
std::vector<std::pair<std::string, std::string>> RowTexts(const std::vector<ReportRow>& rows) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const ReportRow& row : rows) texts.emplace_back(row.label.toStdString(), row.value.toStdString());
  return texts;
}

// Uses the program's own FillSlackReport, so a comparison with it tests the figures. The wording
// is pinned separately in SlackReportTest.
std::vector<ReportRow> ExpectedReport(const std::string& volume, const FSSTATS& stats) {
  CReportPage report;
  FillSlackReport(&report, volume, stats);
  return report.Rows();
}

// k of the theoretical cluster size equal to a size, -1 for none.
int SlackIndex(uint32_t dwSize) {
  // The sizes run from 512 bytes at 0 to 64 KB at 7, so 4096 gives 3.
  for (int k = 0; k < FSSTATS::kSlackSizes; ++k)
    if (FSSTATS::SlackClusterSize(k) == dwSize) return k;
  return -1;
}

// The row whose icon differs from the others' (the current cluster size).
int MarkedRow(const CSortListCtrl& list) {
  // Rows sharing an icon have the same cache key and fall into one group. With eight rows, one
  // marked, the groups hold seven and one.
  std::map<qint64, std::vector<int>> rowsByIcon;
  for (int row = 0; row < list.GetItemCount(); ++row) rowsByIcon[list.topLevelItem(row)->icon(0).cacheKey()].push_back(row);
  for (const auto& [key, rows] : rowsByIcon)
    if (rows.size() == 1 && rowsByIcon.size() == 2) return rows[0];
  return -1;
}

class SlackAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Cfg = CCfg();
    m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
  }

  DemoDevice m_device;
  ScriptedMessageBoxes m_boxes;
};

// Both cards, with Back from the statistics page (the walk runs again) and
// Back from the second card's analysis (the first card's figures return).
TEST_F(SlackAnalysisTest, AnalysesEachChosenCardAndReportsItsFigures) {
  CKlemmickDlg launcher;
  // The "don't show again" flag is what limits the summary to one showing, although four analysis
  // pages are run.
  m_boxes.Answer(kBoxInformation, Analysis::kSummaryRememberID, kBoxResultClose, true);
  std::vector<FSSTATS> collected;
  std::vector<std::vector<ReportRow>> reports;
  std::vector<std::string> forwardTexts;
  std::vector<std::string> statisticsSubtitles;
  std::vector<int> marked;

  // Builds one step of the script. The result is captured by value because the step runs long
  // after this call has returned; the collecting vectors outlive the script and are captured by
  // reference.
  const auto analyse = [&](int nResult) {
    return PageScript::On<Analysis>([&, nResult](Analysis& page) {
      // Next is disabled until the walk has finished, and only then are the figures complete;
      // false means the step isn't done yet.
      if (!page.NextButton()->isEnabled()) return false;
      collected.push_back(page.Stats());
      const std::vector<CChartCtrl::DataPoint>& points = page.Chart()->Points();
      EXPECT_EQ(points.size(), 8u);
      for (int k = 0; k < static_cast<int>(points.size()); ++k) {
        EXPECT_FLOAT_EQ(points[k].dValue, page.Stats().aSlack[k].fSlackPct);
        // The star marks the volume's current cluster size and must appear on no other bar.
        EXPECT_EQ(points[k].strBelow.endsWith('*'), FSSTATS::SlackClusterSize(k) == page.Stats().dwClusterSize) << k;
      }
      nResult == kPageNext ? page.EndNext() : page.EndBack();
      return true;
    });
  };
  const auto statistics = [&](int nResult) {
    return PageScript::On<Statistics>([&, nResult](Statistics& page) {
      statisticsSubtitles.push_back(page.Subtitle().toStdString());
      marked.push_back(MarkedRow(*page.List()));
      EXPECT_EQ(page.List()->GetItemCount(), 8);
      EXPECT_EQ(page.List()->GetItemText(0, 0).toStdString(), "512 bytes");
      nResult == kPageNext ? page.EndNext() : page.EndBack();
      return true;
    });
  };
  const auto report = PageScript::On<CReportPage>([&](CReportPage& page) {
    // The page can be on screen before its rows are there, so the step waits for them.
    if (!page.IsFilled()) return false;
    reports.push_back(page.Rows());
    forwardTexts.push_back(page.ForwardButton()->text().toStdString());
    page.EndNext();
    return true;
  });
  const auto chooseBoth = PageScript::On<CVolumeChooserPage>([](CVolumeChooserPage& page) {
    std::vector<std::string> listed;
    for (int row = 0; row < page.List()->GetItemCount(); ++row) {
      listed.push_back(page.List()->GetItemText(row, 0).toStdString());
      page.List()->SetCheck(row, true);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Storage Card", "Storage Card2"}));
    page.NextButton()->click();
    return true;
  });

  // Gives four analyses, the first two for card one and the last two for card two, and four
  // statistics pages, three of them for card one. The reports are for card one, card one again and
  // card two. Going back from the second card leads to the first card's statistics, not to its
  // report.
  PageScript script({chooseBoth, analyse(kPageNext), statistics(kPageBack), analyse(kPageNext),
                     statistics(kPageNext), report, analyse(kPageBack), statistics(kPageNext), report,
                     analyse(kPageNext), statistics(kPageNext), report});
  EXPECT_EQ(launcher.LaunchAction(kActSlackAnalysis), 1);
  EXPECT_TRUE(script.Done());
  ASSERT_EQ(collected.size(), 4u);
  ASSERT_EQ(reports.size(), 3u);
  // The button offers "Next" while another card is to come and "Ok" on the last report.
  EXPECT_EQ(forwardTexts, (std::vector<std::string>{"Next", "Next", "Ok"}));
  const std::string first = "Slack analysis for \"Storage Card\"";
  EXPECT_EQ(statisticsSubtitles,
            (std::vector<std::string>{first, first, first, "Slack analysis for \"Storage Card2\""}));
  const int nCurrent1 = SlackIndex(collected[0].dwClusterSize);
  EXPECT_EQ(marked, (std::vector<int>{nCurrent1, nCurrent1, nCurrent1, SlackIndex(collected[3].dwClusterSize)}));

  // The first card's volume starts at sector 63, so the tools get the byte offset 63 * 512 = 32256
  // after "@@". The second image is read from its beginning.
  const std::string card1 = m_device.CardImage("card1.img") + "@@" + std::to_string(63 * 512);
  const FSSTATS expected1 = ExpectedStats(card1, collected[0].qwMountSize);
  const FSSTATS expected2 = ExpectedStats(m_device.CardImage("card2.img"), collected[3].qwMountSize);
  EXPECT_EQ(RowTexts(reports[0]), RowTexts(ExpectedReport("Storage Card", expected1)));
  EXPECT_EQ(RowTexts(reports[1]), RowTexts(ExpectedReport("Storage Card", expected1)));
  EXPECT_EQ(RowTexts(reports[2]), RowTexts(ExpectedReport("Storage Card2", expected2)));

  // The summary was asked for once: its answer is remembered from then on.
  std::vector<MessageBoxRequest> summaries;
  // The recorder keeps the launcher's other questions as well, so the summaries are picked out by
  // their number.
  for (const MessageBoxRequest& box : m_boxes.Asked())
    if (box.nRememberID == Analysis::kSummaryRememberID) summaries.push_back(box);
  ASSERT_EQ(summaries.size(), 1u);
  const MessageBoxRequest& summary = summaries[0];
  EXPECT_EQ(summary.title.toStdString(), "Slack statistics");
  EXPECT_EQ(summary.subtitle.toStdString(), "Slack statistics for volume \"Storage Card\"");
  // Compares the text up to the bracket before the slack figures, and below it the closing words;
  // the figures between them are left out.
  EXPECT_TRUE(summary.text.startsWith(QString::fromStdString(
      fmt::format("Volume \"Storage Card\" has {} files and {} folders occupying a total of {} bytes ({} bytes on disk). "
                  "The slack for the current cluster size (",
                  expected1.dwFileCount, expected1.dwFolderCount, expected1.qwFileSize, expected1.qwFileSizeOnDisk))))
      << summary.text.toStdString();
  EXPECT_TRUE(summary.text.endsWith("wasted space.\n\nTap \"Next\" to view more details."));
}

// Entry 3 stands for 4096-byte clusters. Its 12288 bytes aren't the 3096 that the sizes above
// would give, so the tests can tell that pages show the stored figures and don't compute them
// again.
FSSTATS FourKilobyteVolume() {
  FSSTATS s;
  s.qwMountSize = 100000000;
  s.dwClusterSize = 4096;
  s.dwFileCount = 1;
  s.dwFolderCount = 3;
  s.dwHiddenFolders = 2;
  s.qwFileSize = 1000;
  s.qwFileSizeOnDisk = 4096;
  s.aSlack[3].fSlackPct = 12.5f;
  s.aSlack[3].qwSlackBytes = 12288;
  return s;
}

TEST(SlackReportTest, RowsOfAVolumeWithFourKilobyteClusters) {
  TestDevice device;
  CReportPage report;
  FillSlackReport(&report, "Storage Card", FourKilobyteVolume());
  EXPECT_EQ(report.Title().toStdString(), "Slack analysis report");
  EXPECT_EQ(report.Subtitle().toStdString(), "Slack report for volume \"Storage Card\"");
  const auto rows = RowTexts(report.Rows());
  // 15 rows about the volume, then a block of four for each of the eight cluster sizes, 47 in all.
  ASSERT_EQ(rows.size(), 15u + 8 * 4);
  // Converted sizes are cut after two decimals, not rounded: 100000000 bytes are 95.367 MB and
  // show as 95.36, and 1000 bytes show as 0.97 KB.
  const std::vector<std::pair<std::string, std::string>> head = {
      {"Volume:", "Storage Card"},
      {"Size:", "100000000 bytes (95.36 MB)"},
      {"Used space (OS):", "1000 bytes (0.97 KB)"},
      {"Used space (actual):", "4096 bytes (4.00 KB)"},
      {"Cluster size:", "4096 bytes"},
      {"Number of files:", "1"},
      {"Number of folders:", "3"},
      {"  Archive files:", "0"},
      {"  Archive folders:", "0"},
      {"  Read-Only files:", "0"},
      {"  Read-only folders:", "0"},
      {"  Hidden files:", "0"},
      {"  Hidden folders:", "2"},
  };
  EXPECT_EQ(std::vector(rows.begin(), rows.begin() + head.size()), head);
  // Block 3 begins at row 15 + 3 * 4 = 27.
  const size_t nFourK = 15 + 3 * 4;
  const std::vector<std::pair<std::string, std::string>> fourK = {
      {"Cluster size (Current):", "4.00 KB"},
      {"  Slack:", "12.50%"},
      {"  Wasted space:", "12288 bytes (12.00 KB)"},
      {"  Theoretical max waste space:", "12500000 bytes (11.92 MB)"},
  };
  EXPECT_EQ(std::vector(rows.begin() + nFourK, rows.begin() + nFourK + 4), fourK);
  EXPECT_EQ(rows[15], (std::pair<std::string, std::string>{"Cluster size:", "512 bytes"}));
  // Besides the word "(Current)", the heading of the current size has a style of its own.
  EXPECT_EQ(report.Rows()[nFourK].nStyle, kRowTool);
  EXPECT_EQ(report.Rows()[0].nStyle, kRowSuccess);
}

TEST(SlackReportTest, TheoreticalWasteDividesTheMountSizeFirst) {
  // The mount size is divided by 100 as a whole number before the percentage is applied: 1000000 *
  // 12.5 is 12500000, while 99 / 100 is already 0. Multiplying first would give 49 for the second
  // case.
  EXPECT_EQ(TheoreticalWaste(100000000, 12.5f), 12500000u);
  EXPECT_EQ(TheoreticalWaste(99, 50.0f), 0u);
}

TEST(SlackPagesTest, StatisticsPageMarksTheCurrentClusterSize) {
  TestDevice device;
  Statistics page("Storage Card", FourKilobyteVolume());
  CSortListCtrl& list = *page.List();
  ASSERT_EQ(list.GetItemCount(), 8);
  EXPECT_EQ(MarkedRow(list), 3);
  EXPECT_EQ(list.GetItemText(3, 0).toStdString(), "4.00 KB");
  EXPECT_EQ(list.GetItemText(3, 1).toStdString(), "12.50%");
  EXPECT_EQ(list.GetItemText(3, 2).toStdString(), "12288 bytes (12.00 KB)");
  EXPECT_EQ(list.GetItemText(7, 0).toStdString(), "64.00 KB");
  // This entry was never filled in, and zero slack still gets a row of its own.
  EXPECT_EQ(list.GetItemText(7, 1).toStdString(), "0.00%");
}

TEST(SlackPagesTest, ChartAxisFollowsTheSlackAtTheLargestClusters) {
  struct Case {
    float fPct;
    int nMaximum, nStep;
  };
  // The maximum in these cases is one and a half times the slack, cut to a whole number and held
  // at 100: 5.0 gives 7, 7.4 gives 11 and 70.0 gives 100. Where that comes to 0, as for 0.5, the
  // axis runs to 100. The step grows with the maximum to keep the number of marks small.
  for (const Case& c : {Case{0.0f, 100, 10}, Case{0.5f, 100, 10}, Case{5.0f, 7, 1}, Case{7.0f, 10, 1},
                        Case{7.4f, 11, 2}, Case{10.0f, 15, 2}, Case{30.0f, 45, 5}, Case{40.0f, 60, 10},
                        Case{66.7f, 100, 10}, Case{70.0f, 100, 10}}) {
    int nMaximum = 0;
    int nStep = 0;
    Analysis::SlackAxis(c.fPct, &nMaximum, &nStep);
    EXPECT_EQ(nMaximum, c.nMaximum) << c.fPct;
    EXPECT_EQ(nStep, c.nStep) << c.fPct;
  }
}

TEST(SlackPagesTest, ChartFollowsTheWalkAtMostEveryUpdateInterval) {
  TestDevice device;
  Analysis page("Storage Card");
  FSSTATS stats = FourKilobyteVolume();
  const auto changedAt = [&](uint32_t dwTicks) {
    // Emptied before each call, so the count tells whether this very call drew the chart: 8 if it
    // did, 0 if it was skipped.
    page.Chart()->Reset();
    platform::TestHooks::SetTickCount(dwTicks);
    page.OnStatsChanged(&stats);
    return page.Chart()->Points().size();
  };
  EXPECT_EQ(changedAt(10000), 8u);
  EXPECT_EQ(page.Chart()->Points()[3].strBelow.toStdString(), "4K*");
  // One tick short of the interval nothing is drawn. The next call, one tick later, draws again,
  // so a skipped call doesn't start the interval anew.
  EXPECT_EQ(changedAt(10000 + Analysis::kUpdateInterval - 1), 0u);
  EXPECT_EQ(changedAt(10000 + Analysis::kUpdateInterval), 8u);
}

}  // namespace
