// The four finder modules run from the launcher on a copy of the demo
// device, with scripted message boxes; and the rules of their settings pages.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "tests/ui/DemoChain.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "tests/ui/UiTestDevice.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/frame/CReportPage.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/modules/finders/CDlg_File_Enumerator.h"
#include "ui/modules/finders/CDlg_Sett_BadLinks.h"
#include "ui/modules/finders/CDlg_Sett_Duplicates.h"
#include "ui/modules/finders/CDlg_Sett_LargeFiles.h"
#include "ui/modules/finders/CDlg_Sett_LargeFolders.h"

namespace {

using Finder = CDlg_File_Enumerator;

// Runs duplicate, shortcut, large file and large folder searches over a device folder on the host
// and checks their lists, their reports and the files left afterwards. Tests that start at the
// launcher play the settings page, the finder page and the report in that order through a
// PageScript, whose callbacks return false until their page is ready. The others show a page
// directly and pump events until IsScanned() holds. Answers to message boxes must be registered
// before a page can ask, and the recorded boxes are checked as well. Settings travel through the
// global g_Cfg, which each test needs in its default state.
int FindRow(const CSortListCtrl& list, int nColumn, const std::string& text) {
  for (int row = 0; row < list.GetItemCount(); ++row)
    if (list.GetItemText(row, nColumn).toStdString() == text) return row;
  return -1;
}

// Gives the value of the first row with this label, which matters for labels that repeat, such as
// "   Size:". For a missing label the text returned names it, so a failed comparison says what was
// looked for.
std::string ReportValue(const std::vector<ReportRow>& rows, const std::string& label) {
  for (const ReportRow& row : rows)
    if (row.label.toStdString() == label) return row.value.toStdString();
  return "(no row " + label + ")";
}

// The step for a settings page whose defaults are good enough: it clicks Next on the first call
// and is done.
template <typename Page>
PageScript::Step NextOn() {
  return PageScript::On<Page>([](Page& page) {
    page.NextButton()->click();
    return true;
  });
}

// Copies the rows once the report is filled and then ends the page. The vector is written while
// the launcher runs, so it has to outlive the script.
PageScript::Step ReportStep(std::vector<ReportRow>* pRows) {
  return PageScript::On<CReportPage>([pRows](CReportPage& page) {
    if (!page.IsFilled()) return false;
    *pRows = page.Rows();
    page.EndNext();
    return true;
  });
}

class FinderPagesTest : public ::testing::Test {
 protected:
  // Starts each test from default settings and declines the shell integration question, which
  // would otherwise wait for an answer when the launcher is used.
  void SetUp() override {
    g_Cfg = CCfg();
    m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
  }

  // Creates the missing folders and replaces an existing file completely. Binary mode keeps the
  // length equal to that of the string, and the temporary stream is closed when the statement
  // ends, so a scan started next sees the full content.
  void Put(const std::string& relative, const std::string& content) {
    std::filesystem::create_directories(m_device.StorePath(relative).parent_path());
    std::ofstream(m_device.StorePath(relative), std::ios::binary | std::ios::trunc) << content;
  }

  DemoDevice m_device;
  ScriptedMessageBoxes m_boxes;
};

// The demo's pictures include a copy; deleting it reclaims its size. The
// walk lists names in order, so "beach (2).jpg" comes first and is kept.
TEST_F(FinderPagesTest, DuplicatesFindsAndDeletesACopy) {
  CKlemmickDlg launcher;
  m_boxes.Answer(kBoxInformation, Finder::kDupStatsRememberID, kBoxResultClose);
  m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultYes);
  std::vector<ReportRow> report;
  std::string deleted;
  const auto finder = PageScript::On<Finder>([&](Finder& page) {
    if (!page.IsScanned()) return false;
    CSortListCtrl& list = *page.List();
    // The space in "beach (2).jpg" sorts before the dot in "beach.jpg", which makes the numbered
    // file the master although its name looks like the copy's.
    const int nMaster = FindRow(list, 0, "beach (2).jpg");
    const int nCopy = FindRow(list, 0, "beach.jpg");
    EXPECT_GE(nMaster, 0);
    // Column 3 names the master of the group: the master's own row has its path with "(Master)"
    // added, a copy's row just the path. The max() keeps the row valid when the search gave -1,
    // since a failed EXPECT doesn't stop the callback.
    EXPECT_EQ(list.GetItemText(std::max(nMaster, 0), 3).toStdString(), "\\My Documents\\Pictures\\beach (2).jpg (Master)");
    EXPECT_GE(nCopy, 0);
    // Deleting is tried only for a row that was found. Otherwise the variable stays empty and the
    // checks after the run report the failure.
    if (nCopy >= 0) {
      EXPECT_EQ(list.GetItemText(nCopy, 3).toStdString(), "\\My Documents\\Pictures\\beach (2).jpg");
      deleted = "\\My Documents\\Pictures\\beach.jpg";
      page.OnDeleteFile(nCopy);
    }
    EXPECT_EQ(FindRow(list, 0, "beach.jpg"), -1);
    page.NextButton()->click();
    return true;
  });
  PageScript script({NextOn<CDlg_Sett_Duplicates>(), finder, ReportStep(&report)});
  EXPECT_EQ(launcher.LaunchAction(kActDuplicateFiles), 1);
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(std::filesystem::exists(m_device.StorePath("My Documents/Pictures/beach.jpg")));
  EXPECT_TRUE(std::filesystem::exists(m_device.StorePath("My Documents/Pictures/beach (2).jpg")));
  EXPECT_EQ(ReportValue(report, "Number of duplicates deleted"), "1");
  // Only one copy was deleted, so the total and the amount in the file's own row are the same.
  EXPECT_EQ(ReportValue(report, "Total space reclaimed"), "141.82 KB");
  EXPECT_EQ(ReportValue(report, deleted), "141.82 KB reclaimed");
}

// The last copy of a content needs its own confirmation; a file that no
// longer equals what stays is not deleted.
TEST_F(FinderPagesTest, DeletingTheLastCopyAsksAgain) {
  Put("t/first.bin", std::string(100, 'a'));
  Put("t/second.bin", std::string(100, 'a'));
  // With a minimum size of 1 byte the small test files of 100 bytes take part in the search.
  g_Cfg.duplicateFinder.nMinSize = 1;
  m_boxes.Answer(kBoxInformation, Finder::kDupStatsRememberID, kBoxResultClose);
  m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultYes);
  m_boxes.Answer(kBoxWarning, 0, kBoxResultClose);
  Finder page(Finder::kModeDuplicates);
  // Shown and not executed, so control returns here at once and the test itself can pump events
  // and call the page's methods between its checks.
  page.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsScanned(); }));
  CSortListCtrl& list = *page.List();
  page.OnDeleteFile(FindRow(list, 0, "first.bin"));
  EXPECT_FALSE(std::filesystem::exists(m_device.StorePath("t/first.bin")));
  // Counted after the first deletion, so the two boxes expected below belong to the second file
  // alone. By then its twin is gone, and it has become the last copy.
  size_t nAsked = m_boxes.Asked().size();
  page.OnDeleteFile(FindRow(list, 0, "second.bin"));
  // An ASSERT, because back() in the next line needs a box to be there. The confirmation for the
  // last copy comes as the second of the two.
  ASSERT_EQ(m_boxes.Asked().size(), nAsked + 2);
  EXPECT_EQ(m_boxes.Asked().back().subtitle.toStdString(), "Delete last copy confirmation");
  EXPECT_FALSE(std::filesystem::exists(m_device.StorePath("t/second.bin")));
  EXPECT_EQ(page.Results().deletedNames.size(), 2u);
}

// A copy that is one of the program's own files is never deleted, even when
// the user would confirm deleting it as the last copy of its content.
TEST_F(FinderPagesTest, TheProgramsOwnCopyIsNeverDeleted) {
  Put("Program Files/Klemmick/own.bin", std::string(100, 'p'));
  Put("t/own copy.bin", std::string(100, 'p'));
  g_Cfg.duplicateFinder.nMinSize = 1;
  m_boxes.Answer(kBoxInformation, Finder::kDupStatsRememberID, kBoxResultClose);
  // Every question would be answered with Yes, so if the file survives, it was the program that
  // refused and not the scripted user.
  m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultYes);
  m_boxes.Answer(kBoxWarning, 0, kBoxResultClose);
  Finder page(Finder::kModeDuplicates);
  page.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsScanned(); }));
  CSortListCtrl& list = *page.List();
  const int nRow = FindRow(list, 0, "own.bin");
  ASSERT_GE(nRow, 0);
  page.OnDeleteFile(nRow);
  EXPECT_TRUE(std::filesystem::exists(m_device.StorePath("Program Files/Klemmick/own.bin")));
  // The refusal is told to the user: the last box is a notice and not another question.
  EXPECT_EQ(m_boxes.Asked().back().subtitle.toStdString(), "File not deleted");
  EXPECT_TRUE(page.Results().deletedNames.empty());
}

TEST_F(FinderPagesTest, AChangedDuplicateIsNotDeleted) {
  Put("t/first.bin", std::string(100, 'a'));
  Put("t/second.bin", std::string(100, 'a'));
  g_Cfg.duplicateFinder.nMinSize = 1;
  m_boxes.Answer(kBoxInformation, Finder::kDupStatsRememberID, kBoxResultClose);
  // Yes to All covers the ordinary question for the ticked files, while the separate question
  // about a last copy gets a No. Files that survive were therefore held back by that second
  // question.
  m_boxes.Answer(kBoxYesNoAll, 0, kBoxResultYesToAll);
  m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultNo);
  Finder page(Finder::kModeDuplicates);
  page.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsScanned(); }));
  // Changed after the scan and to the same length of 100 bytes, so the list still calls the files
  // equal and the sizes agree. Only a new look at the contents when deleting can tell them apart.
  Put("t/second.bin", std::string(100, 'b'));
  CSortListCtrl& list = *page.List();
  // Both files of the pair are ticked, so neither is left out as the one to keep.
  list.SetCheck(FindRow(list, 0, "first.bin"), true);
  list.SetCheck(FindRow(list, 0, "second.bin"), true);
  page.OnDeleteSelected();
  // Each is now the last copy of its content: both are asked for, both refused.
  EXPECT_TRUE(std::filesystem::exists(m_device.StorePath("t/first.bin")));
  EXPECT_TRUE(std::filesystem::exists(m_device.StorePath("t/second.bin")));
  // A refused file keeps its row as well, so the list goes on matching what is on the device.
  EXPECT_GE(FindRow(list, 0, "first.bin"), 0);
  EXPECT_GE(FindRow(list, 0, "second.bin"), 0);
  EXPECT_TRUE(page.Results().deletedNames.empty());
}

TEST_F(FinderPagesTest, ShortcutsFixesOneAndDeletesAnother) {
  Put("Program Files/My App/app.exe", "program");
  // The target exists, but its path has spaces and no quotes, which can be repaired. The target of
  // the second shortcut is quoted properly and doesn't exist, so there is nothing to repair it to.
  Put("t/cut.lnk", "29#\\Program Files\\My App\\app.exe");
  Put("t/gone.lnk", "20#\"\\Program Files\\gone.exe\"");
  CKlemmickDlg launcher;
  m_boxes.Answer(kBoxInformation, Finder::kLinkStatsRememberID, kBoxResultClose);
  m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultYes);
  m_boxes.Answer(kBoxSuccess, Finder::kFixedRememberID, kBoxResultClose);
  std::vector<ReportRow> report;
  const auto finder = PageScript::On<Finder>([&](Finder& page) {
    if (!page.IsScanned()) return false;
    CSortListCtrl& list = *page.List();
    const int nCut = FindRow(list, 0, "cut.lnk");
    EXPECT_GE(nCut, 0);
    if (nCut >= 0) {
      EXPECT_EQ(list.GetItemText(nCut, 4).toStdString(),
                "Yes, target should become: \"\\Program Files\\My App\\app.exe\"");
      // Fixing comes before the other shortcut is deleted, and the row of that one is looked up
      // afterwards, so a row number that has shifted in between does no harm.
      page.OnFixShortcut(nCut);
    }
    const int nGone = FindRow(list, 0, "gone.lnk");
    EXPECT_GE(nGone, 0);
    if (nGone >= 0) {
      EXPECT_EQ(list.GetItemText(nGone, 3).toStdString(), "Shortcut file points to an invalid target");
      EXPECT_EQ(list.GetItemText(nGone, 4).toStdString(), "Not possible");
      page.OnDeleteFile(nGone);
    }
    page.NextButton()->click();
    return true;
  });
  PageScript script({NextOn<CDlg_Sett_BadLinks>(), finder, ReportStep(&report)});
  EXPECT_EQ(launcher.LaunchAction(kActBadLinks), 1);
  EXPECT_TRUE(script.Done());
  // The fix adds only the quotes. The number in front of the # stays 29, the length of the path
  // without them.
  EXPECT_EQ(m_device.ReadStoreFile("t/cut.lnk"), "29#\"\\Program Files\\My App\\app.exe\"");
  EXPECT_FALSE(std::filesystem::exists(m_device.StorePath("t/gone.lnk")));
  EXPECT_EQ(ReportValue(report, "Total shortcuts fixed"), "1");
  EXPECT_EQ(ReportValue(report, "Total shortcut files deleted"), "1");
  EXPECT_EQ(ReportValue(report, "\\t\\cut.lnk"), "Fixed");
}

TEST_F(FinderPagesTest, LargeFilesAndFoldersListTheDemosLargest) {
  CKlemmickDlg launcher;
  m_boxes.Answer(kBoxInformation, Finder::kLargeFilesRememberID, kBoxResultClose);
  m_boxes.Answer(kBoxInformation, Finder::kLargeFoldersRememberID, kBoxResultClose);
  std::vector<ReportRow> report;
  const auto countField = PageScript::On<CDlg_Sett_LargeFiles>([](CDlg_Sett_LargeFiles& page) {
    // A count of 1 is refused and 3 is accepted; Next follows the field while it is being edited.
    page.NumberField()->setText("1");
    EXPECT_FALSE(page.NextButton()->isEnabled());
    page.NumberField()->setText("3");
    EXPECT_TRUE(page.NextButton()->isEnabled());
    page.NextButton()->click();
    return true;
  });
  const auto files = PageScript::On<Finder>([&](Finder& page) {
    if (!page.IsScanned()) return false;
    // The count typed on the settings page limits the list, and the largest file is in row 0.
    EXPECT_EQ(page.List()->GetItemCount(), 3);
    EXPECT_EQ(page.List()->GetItemText(0, 0).toStdString(), "holiday.mpg");
    EXPECT_EQ(page.List()->GetItemText(0, 3).toStdString(), "\\My Documents\\Video");
    page.NextButton()->click();
    return true;
  });
  {
    // The block ends this script before the one for the folders is made, so only one script is
    // there to answer when a finder page opens.
    PageScript script({countField, files, ReportStep(&report)});
    EXPECT_EQ(launcher.LaunchAction(kActFindLargeFiles), 1);
    EXPECT_TRUE(script.Done());
  }
  EXPECT_EQ(g_Cfg.largeFiles.nMaxFileCount, 3);
  EXPECT_EQ(ReportValue(report, "File: holiday.mpg"), "Location: \\My Documents\\Video");
  // The first size row belongs to the first file listed, holiday.mpg: 4 times 1024 times 1024 is
  // 4194304 bytes.
  EXPECT_EQ(ReportValue(report, "   Size:"), "4.00 MB (4194304 bytes)");

  const auto folders = PageScript::On<Finder>([&](Finder& page) {
    if (!page.IsScanned()) return false;
    EXPECT_EQ(page.List()->GetItemText(0, 0).toStdString(), "\\My Documents");
    EXPECT_EQ(FindRow(*page.List(), 0, "\\Storage Card"), -1) << "mount points are left out";
    page.NextButton()->click();
    return true;
  });
  PageScript folderScript({NextOn<CDlg_Sett_LargeFolders>(), folders, ReportStep(&report)});
  EXPECT_EQ(launcher.LaunchAction(kActFindLargeFolders), 1);
  EXPECT_TRUE(folderScript.Done());
  // The report splits the path shown in the list: "\My Documents" becomes the name and the folder
  // it lies in, here the root.
  EXPECT_EQ(ReportValue(report, "Folder: My Documents"), "Location: \\");
}

// Thousands of duplicates: the list fits its columns once per batch of
// rows, and a Cancel while it fills is answered at once, keeping the rows
// filled so far and the statistics box.
TEST(FinderFillTest, ThousandsOfDuplicateRowsFitPerBatchAndCancelStopsTheFill) {
  constexpr int kPairs = 1500;
  UiTestDevice device;
  g_Cfg = CCfg();
  for (int n = 0; n < kPairs; ++n) {
    // The number in the text makes each pair equal only to itself, so there are 1500 groups of two
    // and not one large group. The dots, 0 to 96 of them, vary the lengths.
    const std::string content = "a pair of equal files, number " + std::to_string(n) + std::string(n % 97, '.');
    for (const char* copy : {"a", "b"}) {
      // A hundred pairs share a folder: pair 1499 is "d14/a1499" and "d14/b1499".
      const std::filesystem::path file = device.StorePath("d" + std::to_string(n / 100) + "/" + copy + std::to_string(n));
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << content;
    }
  }
  ScriptedMessageBoxes boxes;
  boxes.Answer(kBoxInformation, Finder::kDupStatsRememberID, kBoxResultClose);
  {
    Finder page(Finder::kModeDuplicates);
    page.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsScanned(); }));
    const CSortListCtrl& list = *page.List();
    ASSERT_EQ(list.GetItemCount(), 2 * kPairs);
    // At most one fit of each column per 64 rows.
    EXPECT_LE(list.FitCount() * 64, list.GetColumnCount() * list.GetItemCount());
    page.done(kPageCancel);
  }
  Finder page(Finder::kModeDuplicates);
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    // Acts only while the page is busy and already has rows, which is in the middle of the
    // filling. Once the page is no longer busy the timer goes on without doing anything.
    if (page.IsBusy() && page.List()->GetItemCount() > 0) page.done(kPageCancel);
  });
  cancel.start(1);
  page.show();
  // The Cancel during the filling doesn't keep the page from becoming scanned; it just gets there
  // with fewer rows, which the next two checks confirm.
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsScanned(); }));
  EXPECT_GT(page.List()->GetItemCount(), 0);
  EXPECT_LT(page.List()->GetItemCount(), 2 * kPairs);
  // One statistics box for each of the two pages, so the stopped filling still ends with its own.
  ASSERT_EQ(boxes.Asked().size(), 2u);
  EXPECT_EQ(boxes.Asked().back().nRememberID, Finder::kDupStatsRememberID);
  page.done(kPageCancel);
}

TEST_F(FinderPagesTest, DuplicateSettingsKeepTheCompareRules) {
  m_boxes.Answer(kBoxWarning, CDlg_Sett_Duplicates::kCRCWarningRememberID, kBoxResultClose);
  CDlg_Sett_Duplicates page;
  QCheckBox* crc = page.CheckBox(CDlg_Sett_Duplicates::kIdCRC);
  QCheckBox* strict = page.CheckBox(CDlg_Sett_Duplicates::kIdStrictNames);
  EXPECT_TRUE(crc->isChecked());
  // Skipping the ROM can be chosen only once the CRC check is off, as the check after the click
  // shows.
  EXPECT_FALSE(page.CheckBox(CDlg_Sett_Duplicates::kIdSkipROM)->isEnabled());
  // One click does three things: it switches the CRC check off, turns strict names on in its place
  // and explains this in a warning, of which only the end is compared.
  crc->click();
  EXPECT_TRUE(strict->isChecked());
  ASSERT_EQ(m_boxes.Asked().size(), 1u);
  EXPECT_TRUE(m_boxes.Asked()[0].text.endsWith(
      "duplicates. Because CRC check is disabled, strict file name checking will be turned ON."));
  EXPECT_TRUE(page.CheckBox(CDlg_Sett_Duplicates::kIdSkipROM)->isEnabled());
  EXPECT_TRUE(page.NextButton()->isEnabled());
  // Without CRC and without strict names there would be no rule left to compare files by, so Next
  // is off until one of them is back.
  strict->click();
  EXPECT_FALSE(page.NextButton()->isEnabled());
  strict->click();
  page.CheckBox(CDlg_Sett_Duplicates::kIdSkipRAM)->click();
  // Strict names are on again here, so it is the two skip boxes together that turn Next off: they
  // would leave no place to search.
  page.CheckBox(CDlg_Sett_Duplicates::kIdSkipStorage)->click();
  EXPECT_FALSE(page.NextButton()->isEnabled());
  page.done(kPageCancel);
  EXPECT_EQ(g_Cfg.duplicateFinder.dwCRC, 1u) << "Cancel leaves the settings";
  // The page object still has its ticks after done(), so clearing one skip box is enough to make
  // Next usable again.
  page.CheckBox(CDlg_Sett_Duplicates::kIdSkipRAM)->click();
  page.NextButton()->click();
  // Next is what stores the boxes: CRC off, names on and the storage skip still ticked, the state
  // the clicks above have left.
  EXPECT_EQ(g_Cfg.duplicateFinder.dwCRC, 0u);
  EXPECT_EQ(g_Cfg.duplicateFinder.dwMatchNames, 1u);
  EXPECT_EQ(g_Cfg.duplicateFinder.dwSkipStorage, 1u);
}

}  // namespace
