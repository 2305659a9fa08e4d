/*
 * Runs the page chains and the action dispatcher without showing a page. ScriptedChain turns each
 * page into a callback that notes its name and hands the next scripted result to the chain, so a
 * test compares the order of visits and how the chain ended. The dispatcher tests put small
 * lambdas in place of the page drivers and judge LaunchAction by its return value, by the log it
 * leaves and by the message boxes it asks for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Cfg.h"
#include "tests/TestDevice.h"
#include "tests/app/TestLog.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "ui/frame/CPageChain.h"
#include "ui/frame/CWizardPage.h"
#include "ui/frame/Dispatcher.h"

namespace {

// Pages that answer from a script and note each visit ("chooser",
// "work0.1" = work page 1 of volume 0, "report1*" = last report of volume 1).
class ScriptedChain {
 public:
  // The results are used up one per visit, whichever page asks, so a script lists the answers in
  // the order the chain should visit the pages.
  explicit ScriptedChain(std::vector<int> results) : m_results(std::move(results)) {}

  CPageChain::End RunPerVolume(std::vector<std::string> volumes, size_t nWorkPages) {
    std::vector<CPageChain::VolumeStep> work;
    // The page number is captured by value because the steps run after the loop has ended.
    for (size_t page = 0; page < nWorkPages; ++page)
      work.push_back([this, page](size_t v) { return Visit("work" + std::to_string(v) + "." + std::to_string(page)); });
    // The chooser fills in the volume list before it returns its result, and does so again
    // whenever Back leads to it, so the chain has the list when Next is answered.
    return CPageChain::RunPerVolume(
        [this, volumes](std::vector<std::string>* chosen) {
          *chosen = volumes;
          return Visit("chooser");
        },
        work,
        [this](size_t v, bool bLast) { return Visit("report" + std::to_string(v) + (bLast ? "*" : "")); });
  }

  CPageChain::End Run(size_t nPages) {
    std::vector<CPageChain::PageStep> pages;
    for (size_t page = 0; page < nPages; ++page) pages.push_back([this, page] { return Visit("page" + std::to_string(page)); });
    return CPageChain::Run(pages);
  }

  const std::vector<std::string>& Visits() const { return m_visits; }

 private:
  int Visit(const std::string& name) {
    m_visits.push_back(name);
    // A chain that visits more pages than expected fails the test and is answered with Cancel,
    // which ends it instead of letting it run on. Answers left over are not noticed here;
    // comparing the visits shows a chain that stopped early.
    if (m_next >= m_results.size()) {
      ADD_FAILURE() << "page " << name << " was not scripted";
      return kPageCancel;
    }
    return m_results[m_next++];
  }

  std::vector<int> m_results;
  size_t m_next = 0;
  std::vector<std::string> m_visits;
};

constexpr int N = kPageNext;
constexpr int B = kPageBack;
constexpr int C = kPageCancel;

// One row of the table: results and visits have the same length, since each visit takes one
// answer.
struct VolumeCase {
  // Becomes part of the test's name, so it must be unique and made of characters that googletest
  // accepts there.
  const char* name;
  std::vector<std::string> volumes;
  size_t nWorkPages;
  std::vector<int> results;
  std::vector<std::string> visits;
  CPageChain::End end;
};

class VolumeChainTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeChainTest, FollowsTheNavigationRules) {
  const VolumeCase& c = GetParam();
  ScriptedChain chain(c.results);
  EXPECT_EQ(chain.RunPerVolume(c.volumes, c.nWorkPages), c.end);
  EXPECT_EQ(chain.Visits(), c.visits);
}

const std::vector<std::string> kTwo = {"\\Storage Card", "\\Storage Card2"};

// Back passes over reports. In the second-report case, Back on "report1*" leads to "work1.0", and
// Back there leads to "work0.0" rather than "report0"; four times Next then walks forward through
// "report0" again to the end.
INSTANTIATE_TEST_SUITE_P(
    Chains, VolumeChainTest,
    ::testing::Values(
        VolumeCase{"NextWithoutVolumeEndsAtOnce", {}, 1, {N}, {"chooser"}, CPageChain::kDone},
        VolumeCase{"OnlyTheSecondReportIsLast", kTwo, 1, {N, N, N, N, N},
                   {"chooser", "work0.0", "report0", "work1.0", "report1*"}, CPageChain::kDone},
        VolumeCase{"BackOnSecondReportThenOnItsWorkPage", kTwo, 1, {N, N, N, N, B, B, N, N, N, N},
                   {"chooser", "work0.0", "report0", "work1.0", "report1*", "work1.0", "work0.0", "report0",
                    "work1.0", "report1*"},
                   CPageChain::kDone},
        VolumeCase{"BackOnFirstWorkPageReturnsToTheChooser", kTwo, 1, {N, B, C}, {"chooser", "work0.0", "chooser"},
                   CPageChain::kLeft},
        VolumeCase{"BackBetweenWorkPagesOfOneVolume", {"\\Storage Card"}, 2, {N, N, B, N, N, N},
                   {"chooser", "work0.0", "work0.1", "work0.0", "work0.1", "report0*"}, CPageChain::kDone},
        VolumeCase{"CancelOnAWorkPageShowsNoReport", kTwo, 1, {N, C}, {"chooser", "work0.0"}, CPageChain::kLeft},
        VolumeCase{"CancelOnTheChooser", kTwo, 1, {C}, {"chooser"}, CPageChain::kLeft}),
    [](const ::testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

// The third answer, Back on page2, leads to page1, which is run again; two more Nexts finish the
// chain.
TEST(PageChainTest, BackOnTheReportRerunsTheWorkPage) {
  ScriptedChain chain({N, N, B, N, N});
  EXPECT_EQ(chain.Run(3), CPageChain::kDone);
  EXPECT_EQ(chain.Visits(), (std::vector<std::string>{"page0", "page1", "page2", "page1", "page2"}));
}

// With no earlier page to go to, Back shows page0 a second time, and only the Cancel given there
// leaves the chain.
TEST(PageChainTest, BackOnTheFirstPageEntersItAfresh) {
  ScriptedChain chain({B, C});
  EXPECT_EQ(chain.Run(2), CPageChain::kLeft);
  EXPECT_EQ(chain.Visits(), (std::vector<std::string>{"page0", "page0"}));
}

class DispatcherTest : public ::testing::Test {
 protected:
  // g_Cfg is global and a test here changes it, so each test begins with default settings.
  void SetUp() override {
    g_Cfg = CCfg();
    StartTestLog({"AppLog_LogErr", "AppLog_LogNotice", "AppLog_LogInfo"});
  }
  void TearDown() override { CloseAppLog(); }

  // The log's messages without their level tags.
  std::vector<std::string> Messages() {
    // The log is closed before it is read, so a test calls this after its last action.
    CloseAppLog();
    std::vector<std::string> messages;
    // Cuts after the first ": " only, so a later colon within a message stays.
    for (const std::string& line : TestLogLines(m_device))
      if (line.find("Finished.") == std::string::npos) messages.push_back(line.substr(line.find(": ") + 2));
    return messages;
  }

  TestDevice m_device;
  CDispatcher m_dispatcher{nullptr};
};

// Both sides of the valid range are refused with 0, and the closing trace line is still written
// after the refusal.
TEST_F(DispatcherTest, UnknownActionsAreRefused) {
  for (uint32_t id : {0u, 9u}) EXPECT_EQ(m_dispatcher.LaunchAction(id), 0) << id;
  EXPECT_EQ(Messages(), (std::vector<std::string>{"CKlemmickDlg::LaunchAction(nActionID = 0x0)...",
                                                  "  Unrecognized action, aborting!", "CKlemmickDlg::LaunchAction()",
                                                  "CKlemmickDlg::LaunchAction(nActionID = 0x9)...",
                                                  "  Unrecognized action, aborting!", "CKlemmickDlg::LaunchAction()"}));
}

// The driver returns its run count, so the 1 from LaunchAction is the driver's own result passed
// on.
TEST_F(DispatcherTest, KnownActionRunsItsDriverBetweenTheTraceLines) {
  int nRuns = 0;
  m_dispatcher.SetDriver(kActFindLargeFiles, [&](QWidget*) { return ++nRuns; });
  EXPECT_EQ(m_dispatcher.LaunchAction(kActFindLargeFiles), 1);
  EXPECT_EQ(nRuns, 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"CKlemmickDlg::LaunchAction(nActionID = 0x5)...",
                                                "  Action is 'laFindLargeFiles'...",
                                                "CKlemmickDlg::ACT_FindLargeFiles()...",
                                                "CKlemmickDlg::ACT_FindLargeFiles()",
                                                "CKlemmickDlg::LaunchAction()"}));
}

TEST_F(DispatcherTest, ModuleWithoutPagesIsNotRun) {
  EXPECT_FALSE(m_dispatcher.HasDriver(kActDefragment));
  EXPECT_EQ(m_dispatcher.LaunchAction(kActDefragment), 0);
}

// The recommendation outlives a No: the second defragment run changes nothing, yet the question
// comes again because the flag is still set.
TEST_F(DispatcherTest, SoftResetQuestionIsAskedAgainAfterNo) {
  ScriptedMessageBoxes boxes;
  int nResets = 0;
  m_dispatcher.SetSoftReset([&] { ++nResets; });
  // The defragment page reports a changed file system on the first run only.
  bool bChange = true;
  m_dispatcher.SetDriver(kActDefragment, [&](QWidget*) {
    if (bChange) g_Cfg.dwSoftResetRecommended = 1;
    bChange = false;
    return 1;
  });
  m_dispatcher.SetDriver(kActFragmentationCheck, [](QWidget*) { return 1; });
  m_dispatcher.SetDriver(kActFindLargeFiles, [](QWidget*) { return 1; });

  boxes.Answer(kBoxYesNoWarning, 0, kBoxResultNo);
  m_dispatcher.LaunchAction(kActDefragment);
  m_dispatcher.LaunchAction(kActFindLargeFiles);  // not a FAT chain: no question
  m_dispatcher.LaunchAction(kActDefragment);
  // Stops the test here on a wrong count, as the next lines index the list.
  ASSERT_EQ(boxes.Asked().size(), 2u);
  EXPECT_EQ(boxes.Asked()[0].title.toStdString(), "Important notice");
  EXPECT_EQ(boxes.Asked()[0].subtitle.toStdString(), "A soft reset is recommended");
  EXPECT_TRUE(boxes.Asked()[0].text.startsWith("The file system has been externally modified by Klemmick."));
  EXPECT_EQ(nResets, 0);

  boxes.Answer(kBoxYesNoWarning, 0, kBoxResultYes);
  m_dispatcher.LaunchAction(kActFragmentationCheck);
  EXPECT_EQ(nResets, 1);
  EXPECT_EQ(g_Cfg.dwSoftResetRecommended, 0u);
  // Yes has cleared the flag, so this run asks nothing and the count stays at three: two answered
  // No, one Yes.
  m_dispatcher.LaunchAction(kActFragmentationCheck);
  EXPECT_EQ(boxes.Asked().size(), 3u);
}

}  // namespace
