/*
 * Runs the defragment page on a copy of a demo card and checks the card afterwards with separate
 * FAT tools, so the page's own figures are not the sole proof. RunChain drives the whole path from
 * the launcher through the volume choice and the page to the report, while other tests open the
 * page directly. A click on Start returns when the run has ended, but events are processed during
 * it, so a timer can act in the middle. The last test fills a report without a run.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <map>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "app/ProgressEvents.h"
#include "tests/FatImageTools.h"
#include "tests/ui/DemoChain.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "tests/ui/UiTestDevice.h"
#include "ui/controls/CFATMapCtrl.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/CVolumeChooserPage.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/modules/defrag/CDlg_Defragment.h"
#include "ui/modules/fragcheck/FATModuleDrivers.h"

namespace {

using Defragment = CDlg_Defragment;

// Gives the value of the first row with this label. A missing row fails the test but returns an
// empty text, so the remaining checks still run.
std::string RowValue(const std::vector<ReportRow>& rows, const std::string& label) {
  for (const ReportRow& row : rows)
    if (row.label.toStdString() == label) return row.value.toStdString();
  ADD_FAILURE() << "no row " << label;
  return {};
}

// Everything a defragmentation must keep, as the reference tools see it:
// the listing (names, sizes, times, free space) and every file's bytes.
struct CardContent {
  std::string listing;
  std::map<std::string, std::string> files;
  bool operator==(const CardContent&) const = default;
};

// Reads the image through the host tools and not through the page's code. Two results compare
// equal when the listing text and every path with its bytes are the same.
CardContent ReadCard(const std::string& image) {
  CardContent content;
  content.listing = fatimage::Run("mdir -/ -a -i " + fatimage::Quote(image) + " ::/").output;
  for (const fatimage::ListedEntry& entry : fatimage::ListTree(image)) {
    if (entry.directory) continue;
    const std::string path = entry.folder.empty() ? entry.name : entry.folder + "/" + entry.name;
    // A file that cannot be read still gets an entry, so losing its content during a run shows up
    // as a difference.
    content.files[path] = fatimage::ReadFile(image, path).value_or("<unreadable>");
  }
  return content;
}

class DefragmentPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Cfg = CCfg();
    m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
    // The start question and the soft reset at the end share kind and id.
    m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultYes);
    m_boxes.Answer(kBoxInformation, Defragment::kFinishedRememberID, kBoxResultClose);
    m_boxes.Answer(kBoxWarning, Defragment::kStopRememberID, kBoxResultClose);
  }

  // Runs the chain on the second demo card; act plays the user on the
  // defragment page once it is ready.
  std::vector<ReportRow> RunChain(const std::function<void(Defragment&)>& act) {
    CKlemmickDlg launcher;
    // The callback takes the place of a real soft reset and counts the calls, so a test can tell
    // whether the offer was taken.
    launcher.Dispatcher().SetSoftReset([this] { ++m_nSoftResets; });
    std::vector<ReportRow> rows;
    const auto choose = PageScript::On<CVolumeChooserPage>([](CVolumeChooserPage& page) {
      // Sets the check of every row, so a volume ticked beforehand is cleared and the second card
      // alone is chosen.
      for (int row = 0; row < page.List()->GetItemCount(); ++row)
        page.List()->SetCheck(row, page.List()->GetItemText(row, 0).toStdString() == "Storage Card2");
      page.NextButton()->click();
      return true;
    });
    const auto defragment = PageScript::On<Defragment>([&](Defragment& page) {
      // A disabled Start means the page is not ready, so the script is told to poll again.
      if (!page.StartButton()->isEnabled()) return false;
      act(page);
      page.NextButton()->click();
      return true;
    });
    const auto report = PageScript::On<CReportPage>([&](CReportPage& page) {
      if (!page.IsFilled()) return false;
      rows = page.Rows();
      EXPECT_EQ(page.Subtitle().toStdString(), "Defragment report for volume \"Storage Card2\"");
      page.EndNext();
      return true;
    });
    // The steps must stand in the order in which the pages open, and the script must exist before
    // the launch, because LaunchAction blocks until the chain ends.
    PageScript script({choose, defragment, report});
    EXPECT_EQ(launcher.LaunchAction(kActDefragment), 1);
    EXPECT_TRUE(script.Done());
    return rows;
  }

  std::string Card() const { return m_device.CardImage("card2.img"); }

  DemoDevice m_device;
  ScriptedMessageBoxes m_boxes;
  int m_nSoftResets = 0;
};

// A whole run from the page leaves a clean card with every file intact,
// and the report shows what it did.
TEST_F(DefragmentPageTest, DefragmentsTheCardAndReports) {
  const CardContent before = ReadCard(Card());
  FRAGSTATS current;
  FRAGSTATS after;
  const std::vector<ReportRow> rows = RunChain([&](Defragment& page) {
    current = page.Current();
    EXPECT_EQ(page.MainStatus()->text().toStdString(), "Ready");
    EXPECT_EQ(page.StartButton()->text().toStdString(), "Defragment \"Storage Card2\"");
    page.StartButton()->click();
    EXPECT_TRUE(page.HasRun());
    EXPECT_FALSE(page.IsRunning());
    EXPECT_TRUE(page.IsRebootNeeded());
    EXPECT_TRUE(page.Errors().empty());
    after = page.After();
    EXPECT_EQ(page.MainStatus()->text().toStdString(), "Ready");
  });
  // Without fragmented files at the start, the zeros below would prove nothing.
  EXPECT_GT(current.dwFragmentedFiles, 0u);
  EXPECT_EQ(after.dwFragmentedFiles, 0u);
  EXPECT_EQ(after.dwFragmentedFolders, 0u);

  EXPECT_EQ(fatimage::Check(Card()).exitCode, 0) << fatimage::Check(Card()).output;
  EXPECT_EQ(ReadCard(Card()), before);

  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].label.toStdString(), "Total fragmentation before");
  EXPECT_EQ(RowValue(rows, "Fragmented files before"), std::to_string(current.dwFragmentedFiles));
  EXPECT_EQ(RowValue(rows, "Fragmented files after"), "0");
  EXPECT_EQ(RowValue(rows, "Files defragmented"), std::to_string(after.dwFilesDefragmented));
  EXPECT_EQ(RowValue(rows, "FAT is cached"), "Yes");
  // Moved chains: the soft reset was offered and taken.
  EXPECT_EQ(m_nSoftResets, 1);
  EXPECT_EQ(g_Cfg.dwSoftResetRecommended, 0u);
}

// The stop button ends the run after the item being moved; navigation
// stays off until then and the card is still sound.
TEST_F(DefragmentPageTest, StopEndsTheRunAfterTheCurrentItem) {
  const CardContent before = ReadCard(Card());
  FRAGSTATS after;
  FRAGSTATS current;
  RunChain([&](Defragment& page) {
    current = page.Current();
    QTimer stopper;
    bool bStopped = false;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
      const QString item = page.MainStatus()->text();
      // Waits for a status that names an item: an empty text, "Ready" and texts ending in dots are
      // passed over. bStopped keeps a later tick from clicking again.
      if (bStopped || !page.IsRunning() || item.isEmpty() || item == "Ready" || item.endsWith("...")) return;
      EXPECT_FALSE(page.NextButton()->isEnabled());
      EXPECT_FALSE(page.BackButton()->isEnabled());
      page.StartButton()->click();
      EXPECT_FALSE(page.StartButton()->isEnabled());
      bStopped = true;
    });
    // With an interval of 0 the timer fires whenever the run lets events through. It must be
    // started before the click, which does not return until the run is over.
    stopper.start(0);
    page.StartButton()->click();
    EXPECT_TRUE(bStopped);
    after = page.After();
  });
  // More than two items must be waiting, so that a count of exactly one below shows an early end
  // and not a finished job.
  EXPECT_GT(current.dwFragmentedFiles + current.dwFragmentedFolders, 2u);
  EXPECT_EQ(after.dwFilesDefragmented + after.dwFoldersDefragmented, 1u);
  EXPECT_EQ(fatimage::Check(Card()).exitCode, 0);
  EXPECT_EQ(ReadCard(Card()), before);
  int nStopBoxes = 0;
  for (const MessageBoxRequest& box : m_boxes.Asked()) nStopBoxes += box.nRememberID == Defragment::kStopRememberID;
  EXPECT_EQ(nStopBoxes, 1);
}

// A card on read-only media is measured and shown, then refused at once
// in one box that names the medium: nothing is asked, run or moved.
TEST_F(DefragmentPageTest, ReadOnlyMediaAreRefusedInOneBox) {
  m_device.MakeCardReadOnly("card2.img");
  m_boxes.Answer(kBoxWarning, 0, kBoxResultClose);
  const std::string before = fatimage::ReadHostFile(Card());
  CKlemmickDlg launcher;
  Defragment page("\\Storage Card2");
  page.show();
  // Start stays disabled on this card, so readiness is taken from IsOpened and the Next button.
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsOpened() && page.NextButton()->isEnabled(); }));
  EXPECT_TRUE(page.IsReadOnly());
  EXPECT_GT(page.Current().dwFiles, 0u);
  EXPECT_FALSE(page.StartButton()->isEnabled());
  EXPECT_EQ(page.MainStatus()->text().toStdString(), "Read-only media");
  // Calls the handler itself, because click() on a disabled button does nothing in Qt.
  page.OnStartStop();
  EXPECT_FALSE(page.HasRun());
  page.done(kPageNext);
  std::vector<MessageBoxRequest> refusals;
  for (const MessageBoxRequest& asked : m_boxes.Asked()) {
    EXPECT_NE(asked.nKind, kBoxYesNoWarning) << "a run was offered";
    if (asked.subtitle == "Read-only media") refusals.push_back(asked);
  }
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].nKind, kBoxWarning);
  EXPECT_TRUE(refusals[0].text.startsWith("Volume \"Storage Card2\" lies on read-only media (DSK2:)"))
      << refusals[0].text.toStdString();
  // Compares the raw image byte by byte, so even a changed flag in the FAT would show, which a
  // comparison of files could miss.
  EXPECT_EQ(fatimage::ReadHostFile(Card()), before);
}

std::vector<uint8_t> Cells(const CFATGfx& map) {
  std::vector<uint8_t> cells;
  for (uint32_t i = 0; i < map.GetMapSize(); ++i) cells.push_back(map.GetCell(i));
  return cells;
}

// When the run ends the map shows where the files are now, as a page
// opened afresh shows them: no move marks of the last items are left.
TEST_F(DefragmentPageTest, MapAfterTheRunIsTheMapOfAFreshPage) {
  CKlemmickDlg launcher;
  std::vector<uint8_t> cells;
  QImage picture;
  {
    Defragment page("\\Storage Card2");
    page.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.StartButton()->isEnabled(); }));
    const std::vector<uint8_t> before = Cells(page.MapModel());
    page.StartButton()->click();
    ASSERT_GT(page.After().dwFilesDefragmented, 0u);
    cells = Cells(page.MapModel());
    EXPECT_NE(cells, before);
    // Taken before the page closes. The cells compare the model, the picture also what the control
    // draws from it.
    picture = page.Map()->grab().toImage();
    page.done(kPageNext);
  }
  Defragment fresh("\\Storage Card2");
  fresh.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return fresh.StartButton()->isEnabled(); }));
  EXPECT_EQ(Cells(fresh.MapModel()), cells);
  EXPECT_EQ(fresh.Map()->grab().toImage(), picture);
  fresh.done(kPageCancel);
}

// The page's status line as each folder starts and ends.
class FolderStatusWatch : public Defragment {
 public:
  FolderStatusWatch() : Defragment("\\Storage Card2") {}

  void Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override {
    // The base class goes first, because it sets the status line that is read below. For a folder
    // "Docs" the expected half of the pair is "<Docs>".
    Defragment::Notify(pszText1, pszText2, dwPosition, dwTotal, dwEvent, dwValue1, dwValue2);
    if (dwEvent == kEventFolderStart || dwEvent == kEventFolderEnd)
      statuses.emplace_back(std::string("<") + pszText1 + ">", MainStatus()->text().toStdString());
  }

  std::vector<std::pair<std::string, std::string>> statuses;  // expected, shown
};

TEST_F(DefragmentPageTest, FolderStatusNamesTheFolder) {
  CKlemmickDlg launcher;
  FolderStatusWatch page;
  page.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.StartButton()->isEnabled(); }));
  page.StartButton()->click();
  // With no folder events the loop below would pass without checking anything.
  ASSERT_FALSE(page.statuses.empty());
  for (const auto& [expected, shown] : page.statuses) EXPECT_EQ(shown, expected);
  page.done(kPageCancel);
}

// Fills the report from a result made by hand, with no defragmentation run, so the rows checked
// here follow from the few values set below.
TEST(DefragmentReportTest, RowsWithErrorsAndWithoutTime) {
  TestDevice device;
  FATModuleResult result;
  result.strVolume = "Storage Card";
  result.after.dwClustersMoved = 100;
  result.errors = {"e41", "e45"};
  CReportPage report;
  FillDefragmentReport(&report, result);
  const std::vector<ReportRow>& rows = report.Rows();
  // No time: no average speed.
  EXPECT_EQ(rows.size(), 22u + 12u + 2u);
  EXPECT_EQ(RowValue(rows, "Clusters moved"), "100");
  EXPECT_EQ(RowValue(rows, "Defragmentation time"), "0 seconds");
  // Errors come last, one row each and in their given order: "e41" is the row before the last and
  // "e45" the last.
  EXPECT_EQ(rows[rows.size() - 2].label.toStdString(), "Error");
  EXPECT_EQ(rows.back().value.toStdString(), "e45");

  // 100 clusters in 30000 ms are 200 in a minute. Below, rfind with position 0 tests that the text
  // begins with that figure; what follows it is left open.
  result.after.dwDefragTimeMs = 30000;
  CReportPage timed;
  FillDefragmentReport(&timed, result);
  EXPECT_EQ(RowValue(timed.Rows(), "Defragmentation time"), "30 seconds");
  EXPECT_EQ(RowValue(timed.Rows(), "Average speed").rfind("200", 0), 0u) << RowValue(timed.Rows(), "Average speed");
}

}  // namespace
