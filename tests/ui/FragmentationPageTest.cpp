#include <gtest/gtest.h>

#include <QPushButton>

#include <string>
#include <vector>

#include "app/Cfg.h"
#include "tests/FatImageTools.h"
#include "tests/ui/DemoChain.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "tests/ui/UiTestDevice.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/CVolumeChooserPage.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/modules/fragcheck/CDlg_Frag_Status.h"
#include "ui/modules/fragcheck/FATModuleDrivers.h"

namespace {

using Status = CDlg_Frag_Status;

// The first row with the label wins. A missing one is logged as a failure and gives an empty text,
// so a lost row is told apart from a row with an empty value.
std::string RowValue(const std::vector<ReportRow>& rows, const std::string& label) {
  for (const ReportRow& row : rows)
    if (row.label.toStdString() == label) return row.value.toStdString();
  ADD_FAILURE() << "no row " << label;
  return {};
}

// Returns -1 when no row has the name, which is how the test proves that an item has left the
// list.
int FindRow(const CSortListCtrl& list, const std::string& name) {
  for (int row = 0; row < list.GetItemCount(); ++row)
    if (list.GetItemText(row, Status::kColName).toStdString() == name) return row;
  return -1;
}

// Tests one bit of each used cell, so whatever else a cell's value holds does not matter.
bool AnyHighlighted(const CFATGfx& map) {
  for (uint32_t cell = 0; cell < map.GetUsedCells(); ++cell)
    if (map.GetCell(cell) & CFATGfx::kCellHighlighted) return true;
  return false;
}

class FragmentationPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Cfg = CCfg();
    m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
    // Two information boxes are covered, told apart by their ids, so the check that is repeated
    // after the defragmentation finds its answer too.
    m_boxes.Answer(kBoxInformation, Status::kFoundRememberID, kBoxResultClose);
    m_boxes.Answer(kBoxInformation, Status::kNoneFoundRememberID, kBoxResultClose);
    m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultNo);  // the soft reset at the end
  }

  // This chain ticks the rows' check boxes, and each row is set or cleared by comparison, so a
  // volume ticked beforehand does not stay in the choice.
  static PageScript::Step Choose(const std::string& volume) {
    return PageScript::On<CVolumeChooserPage>([volume](CVolumeChooserPage& page) {
      for (int row = 0; row < page.List()->GetItemCount(); ++row)
        page.List()->SetCheck(row, page.List()->GetItemText(row, 0).toStdString() == volume);
      page.NextButton()->click();
      return true;
    });
  }

  DemoDevice m_device;
  ScriptedMessageBoxes m_boxes;
};

// The check lists the fragmented items, a tap highlights one on the map,
// a single-item defragmentation takes it off the list, and the report
// shows the figures of the last check with the cache rows.
TEST_F(FragmentationPageTest, ChecksHighlightsDefragmentsOneItemAndReports) {
  CKlemmickDlg launcher;
  int nRowsBefore = 0;
  int nRowsAfter = 0;
  std::string movedName;
  bool bRebootNeeded = false;
  std::vector<ReportRow> rows;
  std::string forward;

  const auto status = PageScript::On<Status>([&](Status& page) {
    // The check runs on after the page has appeared; the step returns false until its result is in
    // and Next can be used.
    if (!page.IsChecked() || !page.NextButton()->isEnabled()) return false;
    CSortListCtrl& list = *page.List();
    nRowsBefore = list.GetItemCount();
    // More than one row is needed, so that the list still has an entry once an item has been
    // defragmented.
    EXPECT_GT(nRowsBefore, 1);
    EXPECT_EQ(page.Subtitle().toStdString(), "Storage card: 'Storage Card2'");
    for (int row = 0; row < nRowsBefore; ++row) {
      // Cuts off the last character, the sign after the number, and compares with the two count
      // columns: 3 fragmented of 8 would have to show 37.5. The tolerance of 0.005 is half a unit
      // of the second decimal, enough for rounding to two places.
      const double dPct = list.GetItemText(row, Status::kColFragmentation).chopped(1).toDouble();
      const double dExpected = list.GetItemText(row, Status::kColFragClusters).toDouble() * 100 /
                               list.GetItemText(row, Status::kColSize).toDouble();
      EXPECT_NEAR(dPct, dExpected, 0.005) << row;
    }
    list.setCurrentItem(list.topLevelItem(0));
    // Making a row current does not mark the map yet; the tap in the next line does.
    EXPECT_FALSE(AnyHighlighted(page.MapModel()));
    page.OnListTapped();
    EXPECT_TRUE(AnyHighlighted(page.MapModel()));

    // The name is saved first because the row is gone after the defragmentation.
    movedName = list.GetItemText(0, Status::kColName).toStdString();
    page.OnDefragmentItem();
    // The defragmentation is followed by a new check, so events are processed until that one is
    // over. Reading the list earlier could give the old rows.
    if (!ProcessEventsUntil([&] { return page.IsChecked() && page.NextButton()->isEnabled(); })) return false;
    nRowsAfter = list.GetItemCount();
    EXPECT_EQ(FindRow(list, movedName), -1) << movedName;
    // Read here because the page belongs to the running chain; the test checks it after
    // LaunchAction.
    bRebootNeeded = page.IsRebootNeeded();
    EXPECT_TRUE(page.Errors().empty());
    page.EndNext();
    return true;
  });
  const auto report = PageScript::On<CReportPage>([&](CReportPage& page) {
    if (!page.IsFilled()) return false;
    rows = page.Rows();
    forward = page.ForwardButton()->text().toStdString();
    EXPECT_EQ(page.Subtitle().toStdString(), "Fragmentation report for volume \"Storage Card2\"");
    page.EndNext();
    return true;
  });

  PageScript script({Choose("Storage Card2"), status, report});
  EXPECT_EQ(launcher.LaunchAction(kActFragmentationCheck), 1);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(nRowsAfter, nRowsBefore - 1);
  EXPECT_TRUE(bRebootNeeded);
  EXPECT_EQ(forward, "Ok");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].label.toStdString(), "Total fragmentation");
  // The report describes the last check, so files plus folders equal the rows left, one fewer than
  // at first.
  EXPECT_EQ(std::stoi(RowValue(rows, "Fragmented files")) + std::stoi(RowValue(rows, "Fragmented folders")),
            nRowsAfter);
  EXPECT_EQ(RowValue(rows, "FAT is cached"), "Yes");
  // There were no errors, so no error row follows and the report ends with a row of this style.
  EXPECT_EQ(rows.back().nStyle, kRowTool);
  // No to the soft reset keeps the recommendation for the next FAT chain.
  EXPECT_EQ(g_Cfg.dwSoftResetRecommended, 1u);
  EXPECT_EQ(m_boxes.Asked().back().subtitle.toStdString(), "A soft reset is recommended");
}

// On read-only media the page checks and lists as ever; defragmenting an
// item is refused in one box that names the medium, and nothing moves.
TEST_F(FragmentationPageTest, ReadOnlyMediaRefuseTheDefragmentationOfAnItem) {
  m_device.MakeCardReadOnly("card2.img");
  m_boxes.Answer(kBoxWarning, 0, kBoxResultClose);
  const std::string before = fatimage::ReadHostFile(m_device.CardImage("card2.img"));
  CKlemmickDlg launcher;
  Status page("\\Storage Card2");
  page.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsChecked() && page.NextButton()->isEnabled(); }));
  CSortListCtrl& list = *page.List();
  const int nRows = list.GetItemCount();
  ASSERT_GT(nRows, 0);
  list.setCurrentItem(list.topLevelItem(0));
  const size_t nAsked = m_boxes.Asked().size();
  page.OnDefragmentItem();
  ASSERT_EQ(m_boxes.Asked().size(), nAsked + 1);
  EXPECT_EQ(m_boxes.Asked().back().subtitle.toStdString(), "Read-only media");
  EXPECT_TRUE(m_boxes.Asked().back().text.contains("read-only media (DSK2:)"));
  EXPECT_EQ(list.GetItemCount(), nRows);
  EXPECT_FALSE(page.IsRebootNeeded());
  page.done(kPageNext);
  EXPECT_EQ(fatimage::ReadHostFile(m_device.CardImage("card2.img")), before);
}

TEST(FragmentationReportTest, ErrorRowsFollowTheCacheRows) {
  TestDevice device;
  FATModuleResult result;
  result.strVolume = "Storage Card";
  result.stats.dwFiles = 10;
  result.errors = {"Could not update the directory entry of \"\\A\\b.txt\""};
  CReportPage report;
  FillFragmentationReport(&report, result);
  EXPECT_EQ(report.Title().toStdString(), "Fragmentation report");
  const std::vector<ReportRow>& rows = report.Rows();
  // The last 1 stands for the single entry in result.errors, giving 24 rows in all.
  ASSERT_EQ(rows.size(), 11u + 12u + 1u);
  EXPECT_EQ(RowValue(rows, "Total number of files"), "10");
  EXPECT_EQ(rows.back().label.toStdString(), "Error");
  EXPECT_EQ(rows.back().value.toStdString(), result.errors[0]);
  EXPECT_EQ(rows.back().nStyle, kRowError);
}

}  // namespace
