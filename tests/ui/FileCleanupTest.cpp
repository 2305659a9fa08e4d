// The file system cleanup from the launcher on the demo device, the rule-set
// editor and its dialogs, played headless with scripted message boxes.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "picker/CFSComboBox.h"
#include "platform/ErrorCodes.h"
#include "platform/TestHooks.h"
#include "tests/FatImageTools.h"
#include "tests/ui/DemoChain.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "tests/ui/UiTestDevice.h"
#include "tools/cleanup/FSCollect.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/Dispatcher.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/modules/cleanup/CDlg_FSCollect_Advanced.h"
#include "ui/modules/cleanup/CDlg_FSCollect_FileRule.h"
#include "ui/modules/cleanup/CDlg_FSCollect_FolderRule.h"
#include "ui/modules/cleanup/CDlg_FSCollect_Params.h"
#include "ui/modules/cleanup/CDlg_FSCollect_RuleList.h"
#include "ui/modules/cleanup/CDlg_File_Cleanup.h"

namespace {

namespace fs = std::filesystem;
using Cleanup = CDlg_File_Cleanup;
using Folder = CDlg_FSCollect_FolderRule;

// Plays the cleanup page, its rule-set editor and the editor's single dialogs against a device
// folder on the host, then compares what the pages show with the files that are left. A PageScript
// holds one callback per expected page; a callback returning false is asked again later, one
// returning true hands over to the next. Scripts are built before exec() or LaunchAction(), since
// the pages are played inside those calls. Message box answers are registered in advance and every
// box asked is recorded, so the tests also count questions. The tests share the global g_Cfg,
// which the page tests reset first.
constexpr const char* kRulesFolder = "Program Files/Klemmick/FSCRules";

// Every host file of the object store, without the log.
std::set<std::string> StoreFiles(const TestDevice& device) {
  // The iterator yields folders as well as files, so an emptied or removed folder shows up in the
  // comparison too. Only the leading separator is a backslash here; the rest keeps the host's
  // separators until DevicePath() converts them.
  std::set<std::string> files;
  const fs::path store = device.StorePath("");
  for (const auto& entry : fs::recursive_directory_iterator(store))
    if (entry.path().filename() != "Klemmick.log") files.insert("\\" + fs::relative(entry.path(), store).string());
  return files;
}

// Turns the separators of the host into the device's, so "\Temp/setup.log" from StoreFiles()
// becomes "\Temp\setup.log" and can be compared with a result's strPath.
std::string DevicePath(const std::string& hostRelative) {
  std::string path = hostRelative;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Loads the rule set afresh from its file, so it tells what was saved and not what the page holds
// in memory. A file that can't be loaded also gives false, the same as a disabled set.
bool RuleSetEnabled(const std::string& base) {
  CFSCollect collect;
  return collect.LoadFromFile(base) && collect.IsEnabled();
}

// Compares the whole text of column 0 and gives the first matching row, or -1 when there is none.
int RowOf(const CSortListCtrl& list, const std::string& text) {
  for (int row = 0; row < list.GetItemCount(); ++row)
    if (list.GetItemText(row, 0).toStdString() == text) return row;
  return -1;
}

// Every rule set has a size, none is still being worked out.
bool SizesKnown(const Cleanup& page) {
  // An empty list means the rule sets are not loaded yet, so it counts as not ready; otherwise the
  // loop below would pass at once with nothing to check.
  if (page.RuleSets().empty()) return false;
  for (int row = 0; row < page.List()->GetItemCount(); ++row) {
    const QString size = page.List()->GetItemText(row, 1);
    // Only ticked rows have to show a size. An unticked set may stay at "N/A", and waiting for it
    // could keep the script from ever going on.
    if (page.List()->GetCheck(row) && (size == "N/A" || size == "Scanning...")) return false;
  }
  return true;
}

class FileCleanupTest : public ::testing::Test {
 protected:
  // Settings left by an earlier test in the same process would change what the pages do, so they
  // go back to their defaults. The answers cover the boxes a normal run brings up: the shell
  // integration question, the summary of the results and the warning before deleting.
  void SetUp() override {
    g_Cfg = CCfg();
    m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
    m_boxes.Answer(kBoxInformation, Cleanup::kSummaryRememberID, kBoxResultClose);
    m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultYes);
  }

  // Counts the boxes of one kind and remember ID over the whole test. The count never goes back,
  // so a second summary is seen as 2, not as another 1.
  size_t Asked(int nKind, uint32_t nRememberID) const {
    size_t count = 0;
    for (const MessageBoxRequest& box : m_boxes.Asked()) count += box.nKind == nKind && box.nRememberID == nRememberID;
    return count;
  }

  // Declared before the boxes, so the device is set up first and torn down last.
  DemoDevice m_device;
  ScriptedMessageBoxes m_boxes;
};

// Step 1: the shipped rule sets get their sizes; a tap takes one out, and
// its file says so. Step 3, back to step 2 and forward again: the results
// are collected afresh. Everything but one file is deleted; the store
// loses exactly those items.
TEST_F(FileCleanupTest, RunsItsThreeStepsFromTheLauncherAndDeletesOnlyWhatWasChecked) {
  CKlemmickDlg launcher;
  // Taken before the launcher starts the page, as the state that the final comparison subtracts
  // the deleted items from.
  const std::set<std::string> before = StoreFiles(m_device);
  std::vector<std::string> names;
  std::set<std::string> deleted;
  size_t nFirstResults = 0;
  std::vector<ReportRow> report;
  // The same page object is visited many times by one callback; stage remembers how far the play
  // has come between the calls: 0 on the rule sets, 1 at the first results, 2 at the second.
  int stage = 0;

  const auto cleanup = PageScript::On<Cleanup>([&](Cleanup& page) {
    switch (stage) {
      case 0: {
        if (page.CurrentStep() != Cleanup::kStepRuleSets || !SizesKnown(page)) return false;
        for (int row = 0; row < page.List()->GetItemCount(); ++row)
          names.push_back(page.List()->GetItemText(row, 0).toStdString());
        const int browser = RowOf(*page.List(), "Browser caches");
        EXPECT_FALSE(page.List()->GetCheck(browser)) << "the browser's cookies and history are the owner's to clean";
        // Each tap toggles the box and saves the set. Two taps bring it back to unticked, and the
        // file is read after both, so a tap that changed only the list would be noticed.
        page.OnListTap(browser);
        EXPECT_TRUE(page.List()->GetCheck(browser));
        EXPECT_TRUE(RuleSetEnabled("Browser caches"));
        page.OnListTap(browser);
        EXPECT_FALSE(page.List()->GetCheck(browser));
        EXPECT_FALSE(RuleSetEnabled("Browser caches")) << "the box and the file agree";
        // Next is pressed while the worker is still busy, so this also checks that the page can
        // leave step 1 without waiting for it.
        EXPECT_TRUE(page.IsWorkerRunning());
        page.NextButton()->click();
        EXPECT_EQ(page.CurrentStep(), Cleanup::kStepCollecting);
        EXPECT_FALSE(page.NextButton()->isEnabled());
        stage = 1;
        return false;
      }
      case 1:
        // The step changes before everything is finished. Waiting for the summary box and for the
        // worker to stop as well makes sure that the size read next is final and that Back doesn't
        // interrupt anything.
        if (page.CurrentStep() != Cleanup::kStepResults || Asked(kBoxInformation, Cleanup::kSummaryRememberID) < 1 ||
            page.IsWorkerRunning())
          return false;
        nFirstResults = page.Results().Size();
        // Back from the results leads to collecting again, not to the rule sets, and the page then
        // moves on to the results by itself.
        page.BackButton()->click();
        EXPECT_EQ(page.CurrentStep(), Cleanup::kStepCollecting);
        stage = 2;
        return false;
      case 2: {
        if (page.CurrentStep() != Cleanup::kStepResults || Asked(kBoxInformation, Cleanup::kSummaryRememberID) < 2 ||
            page.IsWorkerRunning())
          return false;
        EXPECT_EQ(page.Results().Size(), nFirstResults) << "collected afresh, not added to";
        EXPECT_EQ(page.NextButton()->text().toStdString(), "Delete");
        EXPECT_FALSE(page.NextButton()->isEnabled()) << "nothing is ticked yet";
        page.OnCommand(Cleanup::kCmdSelectAll);
        const int keep = RowOf(*page.List(), "setup.log");
        // An EXPECT and not an ASSERT: the fatal macros return without a value, which a callback
        // returning bool can't do.
        EXPECT_GE(keep, 0);
        page.List()->SetCheck(keep, false);
        // The list of what should vanish is noted before Delete is clicked. The rules named in
        // each item must not include the set that was unticked in step 1, which shows that the
        // second collecting respects the boxes too.
        for (const CollectResult& item : page.Results().Items()) {
          EXPECT_EQ(item.strMatchingRules.find("Browser caches:"), std::string::npos) << item.strPath;
          if (item.strPath != "\\Temp\\setup.log") deleted.insert(item.strPath);
        }
        page.NextButton()->click();
        return true;
      }
    }
    return false;
  });
  const auto reportPage = PageScript::On<CReportPage>([&](CReportPage& page) {
    if (!page.IsFilled()) return false;
    // The rows are copied out before EndNext() ends the page, because they are checked after the
    // launcher has returned.
    report = page.Rows();
    page.EndNext();
    return true;
  });
  PageScript script({cleanup, reportPage});
  EXPECT_EQ(launcher.LaunchAction(kActFileSystemCleanup), 1);
  EXPECT_TRUE(script.Done());

  EXPECT_EQ(names, (std::vector<std::string>{"Browser caches", "Empty folders", "Temporary files"}));
  ASSERT_FALSE(deleted.empty());
  // One file and one empty folder are named explicitly, so that the general comparison below can't
  // pass with a whole kind of item missing from the results.
  EXPECT_TRUE(deleted.count("\\Temp\\~wrd0001.tmp"));
  EXPECT_TRUE(deleted.count("\\My Documents\\Empty Folder"));
  std::set<std::string> expected;
  for (const std::string& file : before) {
    bool bGone = false;
    // Only an exact path counts as gone. If deleting a folder took along a file that was not among
    // the results, that file would still be expected and the sets would differ.
    for (const std::string& path : deleted) bGone = bGone || DevicePath(file) == path;
    if (!bGone) expected.insert(file);
  }
  std::set<std::string> after;
  for (const std::string& file : StoreFiles(m_device)) after.insert(file);
  std::set<std::string> expectedDevice;
  for (const std::string& file : expected) expectedDevice.insert(file);
  // Equality works both ways: an item deleted without being listed fails the test, and so does a
  // listed one that stayed or a new file left behind by the run.
  EXPECT_EQ(after, expectedDevice);
  EXPECT_TRUE(fs::exists(m_device.StorePath("Temp/setup.log")));

  // Seven fixed rows come first, then one row per deleted item; with 5 items the report would have
  // 12 rows. The labels are compared letter for letter, so their wording must change here and in
  // the page together.
  ASSERT_EQ(report.size(), 7u + deleted.size());
  EXPECT_EQ(report[3].label.toStdString(), "Deleted files:");
  EXPECT_EQ(report[6].label.toStdString(), "Successfullly deleted:") << "and nothing failed";
  EXPECT_EQ(report[6].value.toStdString(), std::to_string(deleted.size()));
}

// The rule sets a new device ships were made with klemmick-cli; the same
// set made on the editor pages is the same bytes.
TEST_F(FileCleanupTest, ARuleSetMadeOnThePagesIsTheBytesTheCommandsMake) {
  const fs::path shipped = m_device.StorePath(kRulesFolder) / "Browser caches.fsc";
  // The bytes have to be read before the file is removed. The removal is what makes the page start
  // with two rule sets, and the pages then write the same file name again.
  const std::string cliBytes = fatimage::ReadHostFile(shipped);
  fs::remove(shipped);
  const char* folders[] = {"%IE_CACHE%", "%IE_HISTORY%", "%IE_COOKIES%", "%NETFRONT_CACHE%"};

  std::vector<PageScript::Step> steps;
  steps.push_back(PageScript::On<Cleanup>([](Cleanup& page) {
    if (page.RuleSets().size() != 2) return false;
    // The command opens the next page, so it is posted with a zero timer: this callback can return
    // true first, and the script is already at its next step when that page appears. Passing the
    // page as context drops the call if the page is gone.
    QTimer::singleShot(0, &page, [&page] { page.OnCommand(Cleanup::kCmdAddRuleSet); });
    return true;
  }));
  steps.push_back(PageScript::On<CDlg_FSCollect_Params>([](CDlg_FSCollect_Params& page) {
    EXPECT_FALSE(page.BackButton()->isEnabled());
    page.NameField()->setText("Browser caches");
    EXPECT_EQ(page.Title().toStdString(), "Rule set \"Browser caches\"") << "the title follows the typing";
    EXPECT_EQ(page.StartFolder()->currentText().toStdString(), "\\");
    // The shipped set is a disabled one, so the box must be cleared for the bytes to match.
    page.EnabledBox()->setChecked(false);
    page.NextButton()->click();
    return true;
  }));
  steps.push_back(PageScript::On<CDlg_FSCollect_Advanced>([](CDlg_FSCollect_Advanced& page) {
    page.NextButton()->click();
    return true;
  }));
  // Adds two steps per folder, one on the rule list and one in the folder dialog, so eight in all.
  // The inner lambda captures folder by value because it runs long after the loop has ended.
  for (const char* folder : folders) {
    steps.push_back(PageScript::On<CDlg_FSCollect_RuleList>([](CDlg_FSCollect_RuleList& page) {
      QTimer::singleShot(0, &page, [&page] { page.OnCommand(CDlg_FSCollect_RuleList::kCmdAddIncludeFolder); });
      return true;
    }));
    steps.push_back(PageScript::On<Folder>([folder](Folder& dialog) {
      dialog.NameField()->setText(folder);
      dialog.FolderField()->setEditText(folder);
      EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "the rule collects nothing yet";
      dialog.Box(Folder::kIdFilesInSubfolders)->setChecked(true);
      EXPECT_TRUE(dialog.OkButton()->isEnabled());
      dialog.OkButton()->click();
      return true;
    }));
  }
  steps.push_back(PageScript::On<CDlg_FSCollect_RuleList>([](CDlg_FSCollect_RuleList& page) {
    EXPECT_EQ(page.List()->GetItemCount(), 4);
    EXPECT_EQ(page.List()->GetItemText(0, 1).toStdString(), "Include folder");
    page.NextButton()->click();
    return true;
  }));
  steps.push_back(PageScript::On<Cleanup>([](Cleanup& page) {
    // Back on the first page the count rises from two to three only when the new set was saved and
    // listed, so the step waits for that before closing.
    if (page.RuleSets().size() != 3) return false;
    page.EndCancel();
    return true;
  }));
  PageScript script(steps);
  Cleanup page;
  page.exec();
  EXPECT_TRUE(script.Done());
  // Comparing whole files covers every stored field, including those the pages never show, as well
  // as the order of the rules.
  EXPECT_EQ(fatimage::ReadHostFile(shipped), cliBytes);
}

TEST_F(FileCleanupTest, DeletingARuleSetAsksFirstAndKeepsTheRowWhenTheFileStays) {
  m_boxes.Answer(kBoxYesNo, 0, kBoxResultYes);
  m_boxes.Answer(kBoxError, 0, kBoxResultClose);
  PageScript script({PageScript::On<Cleanup>([&](Cleanup& page) {
    if (page.RuleSets().size() != 3) return false;
    page.List()->setCurrentItem(page.List()->topLevelItem(RowOf(*page.List(), "Empty folders")));
    // The failure applies to the next delete request only: the first command runs into it and
    // reports an error, the second one, given for the same current row, succeeds.
    platform::TestHooks::FailRequest("FileSystem::DeleteFile", platform::kErrorSharingViolation);
    page.OnCommand(Cleanup::kCmdDeleteRuleSet);
    EXPECT_EQ(page.RuleSets().size(), 3u) << "a rule set whose file stays keeps its row";
    EXPECT_EQ(Asked(kBoxError, 0), 1u);
    page.OnCommand(Cleanup::kCmdDeleteRuleSet);
    EXPECT_EQ(page.RuleSets().size(), 2u);
    EXPECT_EQ(page.List()->GetItemCount(), 2);
    EXPECT_EQ(RowOf(*page.List(), "Empty folders"), -1);
    // Of rows 0, 1 and 2 the middle one is gone. The set now at index 1 must carry row 1 and no
    // longer 2, or later sizes and taps would go to the wrong row.
    EXPECT_EQ(page.RuleSets()[1].nRow, 1);
    EXPECT_TRUE(page.IsWorkerRunning());
    page.EndCancel();
    return true;
  })});
  Cleanup page;
  page.exec();
  EXPECT_TRUE(script.Done());
  // Each of the two attempts asks for itself; the failed one doesn't spare the second question.
  EXPECT_EQ(Asked(kBoxYesNo, 0), 2u);
  EXPECT_FALSE(fs::exists(m_device.StorePath(kRulesFolder) / "Empty folders.fsc"));
}

TEST_F(FileCleanupTest, SelectionCommandsWriteEveryRuleSetsFile) {
  PageScript script({PageScript::On<Cleanup>([&](Cleanup& page) {
    if (page.RuleSets().size() != 3) return false;
    page.OnCommand(Cleanup::kCmdUnselectAll);
    EXPECT_FALSE(page.NextButton()->isEnabled());
    for (const char* base : {"Browser caches", "Empty folders", "Temporary files"}) EXPECT_FALSE(RuleSetEnabled(base));
    // With everything off, this tap leaves only the middle set on. Inverting then turns off, on,
    // off into on, off, on, which gives the two checked rows expected below.
    page.OnListTap(RowOf(*page.List(), "Empty folders"));
    page.OnCommand(Cleanup::kCmdInvertSelection);
    EXPECT_TRUE(RuleSetEnabled("Browser caches"));
    EXPECT_FALSE(RuleSetEnabled("Empty folders"));
    EXPECT_TRUE(RuleSetEnabled("Temporary files"));
    EXPECT_EQ(page.List()->CountChecked(), 2);
    page.EndCancel();
    return true;
  })});
  Cleanup page;
  page.exec();
  EXPECT_TRUE(script.Done());
}

// Thousands of matches: the result list fits its columns once per batch
// of rows, and a Cancel while it fills ends the page at once.
TEST(FileCleanupFillTest, ThousandsOfMatchesFitPerBatchAndCancelEndsThePage) {
  constexpr int kFiles = 3000;
  UiTestDevice device;
  g_Cfg = CCfg();
  for (int n = 0; n < kFiles; ++n) {
    // A hundred files go into each folder, so file 2950 is "junk/t29/f2950.tmp" and the 3000 files
    // fill t0 to t29.
    const fs::path file = device.StorePath("junk/t" + std::to_string(n / 100) + "/f" + std::to_string(n) + ".tmp");
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }
  CFSCollect collect;
  collect.SetName("Junk");
  collect.SetStartFolder("\\junk");
  ASSERT_TRUE(collect.AddIncludeFolder("All", "\\junk", true, true, false, true, false, 0));
  ASSERT_TRUE(collect.SaveToFile("Junk"));
  ScriptedMessageBoxes boxes;
  boxes.Answer(kBoxInformation, Cleanup::kSummaryRememberID, kBoxResultClose);
  const auto listsRuleSet = [](Cleanup& page) {
    // Waits for both the row and the Next button, because clicking a button that is still disabled
    // does nothing.
    return ProcessEventsUntil([&] { return page.List()->GetItemCount() == 1 && page.NextButton()->isEnabled(); });
  };
  {
    Cleanup page;
    page.show();
    ASSERT_TRUE(listsRuleSet(page));
    page.NextButton()->click();
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.CurrentStep() == Cleanup::kStepResults; }));
    const CSortListCtrl& list = *page.List();
    const int nRows = list.GetItemCount();
    EXPECT_GT(nRows, kFiles);  // the folders too
    // At most one fit of each column per 64 rows (the rule set's row, at
    // every size it showed, had a few).
    EXPECT_LE(list.FitCount() * 64, list.GetColumnCount() * nRows);
    // The summary comes after the step has changed, so it is awaited before the page is closed. It
    // is also the one box that the count at the end of the test allows.
    ASSERT_TRUE(ProcessEventsUntil([&] { return boxes.Asked().size() == 1; }));
    page.done(kPageCancel);
  }
  Cleanup page;
  page.show();
  ASSERT_TRUE(listsRuleSet(page));
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    // Four columns mark the result list, as opposed to the list of rule sets, and a row in it
    // means that filling has begun. The timer can fire at that point only because the page lets
    // events through while it fills.
    if (page.List()->GetColumnCount() == 4 && page.List()->GetItemCount() > 0) page.CancelButton()->click();
  });
  cancel.start(1);
  page.NextButton()->click();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !page.isVisible(); }));
  EXPECT_EQ(page.result(), kPageCancel);
  // Fewer rows than files proves that the Cancel arrived in the middle of the filling and not
  // after it.
  EXPECT_LT(page.List()->GetItemCount(), kFiles);
  EXPECT_NE(page.CurrentStep(), Cleanup::kStepResults);
  EXPECT_FALSE(page.IsWorkerRunning());
  EXPECT_EQ(boxes.Asked().size(), 1u) << "no summary after a Cancel";
}

TEST(FileCleanupEditorTest, AdvancedPageStoresItsLimitsAndRefusesToSkipEverything) {
  UiTestDevice device;
  CFSCollect collect;
  CDlg_FSCollect_Advanced page(&collect);
  page.Box(CDlg_FSCollect_Advanced::kIdSkipRAM)->setChecked(true);
  page.Box(CDlg_FSCollect_Advanced::kIdSkipCards)->setChecked(true);
  // Skipping both the main memory and the cards would leave nothing to search, so Next is off
  // until one of the two is cleared.
  EXPECT_FALSE(page.NextButton()->isEnabled());
  page.Box(CDlg_FSCollect_Advanced::kIdSkipRAM)->setChecked(false);
  EXPECT_FALSE(page.MaxSizeField()->isEnabled());
  page.Box(CDlg_FSCollect_Advanced::kIdMaxSizeBox)->setChecked(true);
  page.MaxSizeField()->setText("-5");
  EXPECT_FALSE(page.NextButton()->isEnabled()) << "a size is a whole number of bytes";
  // Larger than 4294967295, the most 32 bits can hold, so a size cut down on its way from the
  // field to the rule set would show.
  page.MaxSizeField()->setText("5000000000");
  page.Box(CDlg_FSCollect_Advanced::kIdAfterBox)->setChecked(true);
  page.AfterField()->setDateTime(QDateTime(QDate(2004, 3, 1), QTime(12, 30, 0)));
  ASSERT_TRUE(page.NextButton()->isEnabled());
  page.NextButton()->click();
  EXPECT_EQ(page.result(), kPageNext);
  // The exact flags also show that the skip box ticked and cleared again left nothing behind, and
  // that no minimum size was switched on.
  EXPECT_EQ(collect.GetFlags(), CFSCollect::kSkipStorageCards | CFSCollect::kMaxSize | CFSCollect::kAccessedAfter);
  EXPECT_EQ(collect.GetMaxSize(), 5000000000u);
  EXPECT_EQ(collect.GetMinSize(), 0u);
  platform::SystemTime st;
  ASSERT_TRUE(platform::Clock::FileTimeToSystemTime(collect.GetAccessedAfter(), &st));
  EXPECT_EQ(std::vector<int>({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute}),
            std::vector<int>({2004, 3, 1, 12, 30}));
}

// The date fields write dates as the device does, in its own pictures.
TEST(FileCleanupEditorTest, DateFieldsUseTheDevicesPictures) {
  UiTestDevice device;
  // The locale has to be in the description file before Open() is called. The temporary stream is
  // closed at the end of this statement, so the text is on disk by then.
  std::ofstream(device.Folder() / platform::host::DeviceFolder::kDescriptionFile, std::ios::app)
      << "[locale]\nshort_date = \"dd.MM.yyyy\"\ntime = \"HH:mm\"\n";
  device.Open();
  CFSCollect collect;
  CDlg_FSCollect_Advanced page(&collect);
  page.AfterField()->setDateTime(QDateTime(QDate(2004, 3, 1), QTime(12, 30, 0)));
  EXPECT_EQ(page.AfterField()->text().toStdString(), "01.03.2004, 12:30");
}

TEST(FileCleanupEditorTest, RuleDialogsConfirmOnlyRulesThatCollectSomething) {
  UiTestDevice device;
  FolderRule rule;
  // A value the dialog has no field for. It must come back unchanged from Rule(), so that editing
  // a rule doesn't lose what the file held.
  rule.dwReserved = 7;
  Folder include(rule, false);
  include.NameField()->setText("Temp");
  include.FolderField()->setEditText("\\Temp");
  include.Box(Folder::kIdFilesInSubfolders)->setChecked(true);
  EXPECT_TRUE(include.OkButton()->isEnabled());
  // The files box stays ticked but is disabled and no longer counts, so the rule collects nothing
  // until the sub-folders are chosen as well.
  include.Box(Folder::kIdEmptyOnly)->setChecked(true);
  EXPECT_FALSE(include.Box(Folder::kIdFilesInSubfolders)->isEnabled());
  EXPECT_FALSE(include.OkButton()->isEnabled()) << "empty folders need the root or the sub-folders";
  include.Box(Folder::kIdSubfolders)->setChecked(true);
  include.OkButton()->click();
  EXPECT_EQ(include.result(), CCleanupFormPage::kDialogOk);
  EXPECT_EQ(include.Rule().strPath, "\\Temp");
  EXPECT_EQ(include.Rule().dwReserved, 7u);

  Folder exclude(rule, true);
  // The exclude form of the dialog offers fewer choices: these boxes, usable for an include rule,
  // are disabled from the start.
  for (uint32_t nID : {Folder::kIdFilesInSubfolders, Folder::kIdRoot, Folder::kIdEmptyOnly})
    EXPECT_FALSE(exclude.Box(nID)->isEnabled()) << nID;

  CDlg_FSCollect_FileRule file(FileRule(), true);
  EXPECT_EQ(file.Title().toStdString(), "File exclude rule");
  EXPECT_FALSE(file.OkButton()->isEnabled());
  file.NameField()->setText("Backups");
  file.MaskField()->setEditText("*.bak");
  EXPECT_TRUE(file.OkButton()->isEnabled());
}

TEST(FileCleanupEditorTest, APageWithoutARuleSetEndsWithCancel) {
  UiTestDevice device;
  CDlg_FSCollect_Params page(nullptr);
  // No script plays this page, so it has to end by itself; if it waited for input, exec() would
  // not return.
  EXPECT_EQ(page.exec(), kPageCancel);
}

}  // namespace
