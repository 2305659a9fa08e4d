/*
 * Runs the notification queue page and its settings page on a test device, and checks what the
 * list shows, which duplicates are found and what a delete removes. Expected rows come from the
 * command line front end's JSON, so page and front end have to agree about the same store. Answers
 * to message boxes are scripted before the step that asks for them. One test goes through the
 * launcher with a page script; the others open the page directly, pump events until the scan has
 * settled and close the page with done().
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "platform/ErrorCodes.h"
#include "platform/Notifications.h"
#include "tests/ui/DemoChain.h"
#include "tests/ui/PageAndCli.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "tests/ui/UiTestDevice.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/PageFrame.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/modules/notifyq/CDlg_Notify_Queue.h"
#include "ui/modules/notifyq/CDlg_Sett_Notify_Queue.h"

namespace {

using Queue = CDlg_Notify_Queue;
using Settings = CDlg_Sett_Notify_Queue;
using Rows = ListTexts;

// JSON keys in the order of the page's list columns. ListRows() reads cells by column index, so a
// different order here would make equal rows compare as different.
constexpr const char* kColumnKeys[] = {"application", "when", "type", "vibrate", "flashLed", "playSound", "showDialog"};

// Gives the front end's JSON the same shape as ListRows(), keeping its order. Each entry needs all
// the keys, with string values, because the conversion to std::string throws on another type.
Rows CliRows(const nlohmann::json& notifications) {
  Rows rows;
  for (const nlohmann::json& n : notifications) {
    std::vector<std::string> texts;
    for (const char* key : kColumnKeys) texts.push_back(n[key]);
    rows.push_back(texts);
  }
  return rows;
}

// Passes a null buffer of size 0, so only the count is asked for. If the call fails, the test is
// marked as failed and the count stays 0.
uint32_t QueueCount() {
  uint32_t count = 0;
  EXPECT_TRUE(platform::Notifications::GetHandles(nullptr, 0, &count));
  return count;
}

class NotifyQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration is global, so settings changed by one test would otherwise reach the next.
    g_Cfg = CCfg();
    m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
  }

  ScriptedMessageBoxes m_boxes;
};

// The demo's duplicates are found after the scan and deleted on Yes; the
// report counts them and the device's store no longer holds them.
TEST_F(NotifyQueueTest, DeletesTheDemoDuplicatesFromTheLauncher) {
  DemoDevice device;
  // Both listings are taken before the launcher runs, because the deletion would take away rows
  // they must contain.
  const nlohmann::json listed = CliJson(device, "notifications list")["notifications"];
  const nlohmann::json duplicates = CliJson(device, "notifications duplicates")["notifications"];
  ASSERT_EQ(duplicates.size(), 2u);
  uint64_t qwDuplicateBytes = 0;
  for (const nlohmann::json& d : duplicates) qwDuplicateBytes += d["size"].get<uint64_t>();
  const uint32_t before = QueueCount();
  m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultYes);

  Rows shown;
  std::vector<std::pair<std::string, std::string>> report;
  // A step returning false is tried again later; true moves on to the next page. The script has to
  // exist before LaunchAction(), since its steps run during that call.
  PageScript script({
      PageScript::On<Settings>([](Settings& page) {
        // The four criteria start ticked. Clearing them all must disable Next, and ticking Period
        // alone must enable it again.
        for (uint32_t id : {Settings::kIdEvent, Settings::kIdTime, Settings::kIdClassicTime, Settings::kIdPeriod}) {
          EXPECT_TRUE(page.IsTicked(id));
          page.CheckBox(id)->click();
        }
        EXPECT_FALSE(page.NextButton()->isEnabled());
        page.CheckBox(Settings::kIdPeriod)->click();
        EXPECT_TRUE(page.NextButton()->isEnabled());
        for (uint32_t id : {Settings::kIdEvent, Settings::kIdTime, Settings::kIdClassicTime})
          page.CheckBox(id)->click();
        page.NextButton()->click();
        return true;
      }),
      PageScript::On<Queue>([&](Queue& page) {
        // The script runs inside the page's own event handling: the scan
        // and the deletion after it are over once Next is enabled.
        if (page.IsScanning() || !page.NextButton()->isEnabled()) return false;
        // Copied before Next is clicked, because the rows are compared only after the launcher has
        // returned.
        shown = ListRows(*page.List());
        page.NextButton()->click();
        return true;
      }),
      PageScript::On<CReportPage>([&](CReportPage& page) {
        if (!page.IsFilled()) return false;
        for (const ReportRow& row : page.Rows()) report.emplace_back(row.label.toStdString(), row.value.toStdString());
        page.EndNext();
        return true;
      }),
  });
  {
    CKlemmickDlg launcher;
    EXPECT_EQ(launcher.LaunchAction(kActNotificationQueue), 1);
  }
  EXPECT_TRUE(script.Done());

  // The page lists what the front end lists, less the duplicates it deleted.
  Rows expected = CliRows(listed);
  const Rows removed = CliRows(duplicates);
  // Searching from the back removes the later of two equal rows. base() points one past the match,
  // hence the - 1: a match at index 3 gives base() at 4 and erases 3. Every duplicate must occur
  // in the listing, or there is no match to step back to.
  for (const auto& row : removed) expected.erase(std::find(expected.rbegin(), expected.rend(), row).base() - 1);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(report, (std::vector<std::pair<std::string, std::string>>{
                        {"Notifications scanned:", std::to_string(listed.size())},
                        {"Dupliacte notifications found:", "2"},
                        {"Deleted notifications:", "2"},
                        {"Space reclaimed:", std::to_string(qwDuplicateBytes) + " bytes"}}));
  EXPECT_EQ(QueueCount(), before - 2);
  // Event was cleared and ticked again on the settings page, and the configuration must hold the
  // final state.
  EXPECT_EQ(g_Cfg.notificationQueue.dwEvent, 1u);
}

// No to the automatic deletion: the duplicates are marked on request and
// deleted with the others the user ticked; a refused delete keeps its row.
TEST_F(NotifyQueueTest, MarkAndDeleteSelected) {
  DemoDevice device;
  m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultNo);
  Queue page(g_Cfg.notificationQueue);
  page.show();
  // IsScanning() being false does not prove that a scan has run, so a positive count is required
  // too.
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.ListedCount() > 0 && !page.IsScanning(); }));
  const int nListed = page.List()->GetItemCount();
  EXPECT_EQ(page.DuplicatesFound(), 2);
  EXPECT_EQ(page.List()->CountChecked(), 0);

  m_boxes.Answer(kBoxInformation, Queue::kMarkedRememberID, kBoxResultClose);
  page.OnSelectDuplicates();
  EXPECT_EQ(page.List()->CountChecked(), 2);
  EXPECT_TRUE(m_boxes.Asked().back().text.startsWith("A total of 2 duplicate notifications were found and marked."));

  // Row 0 joins the two marked duplicates, which makes the 3 in the warning text. One refused
  // request then leaves 3 - 1 = 2 deleted.
  page.List()->SetCheck(0, true);
  platform::TestHooks::FailRequest("Notifications::Clear", platform::kErrorAccessDenied);
  // Replaces the No given above for the same kind and number.
  m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultYes);
  page.OnDeleteSelected();
  EXPECT_TRUE(m_boxes.Asked().back().text.startsWith("Warning! You are about to permanently delete 3 notifications."));
  EXPECT_EQ(page.DeletedCount(), 2);
  EXPECT_EQ(page.List()->GetItemCount(), nListed - 2);
  // The row whose notification the service kept is still there, ticked.
  EXPECT_TRUE(page.List()->GetCheck(0));
  page.done(kPageCancel);
}

// After the scan the list takes the place of the status line and the bar,
// inside the page and above its buttons, on every screen.
TEST_F(NotifyQueueTest, ListAndButtonsStayOnThePageAfterTheScan) {
  m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultNo);
  for (const QSize screen : {QSize(240, 320), QSize(320, 240), QSize(240, 240), QSize(480, 640)}) {
    DemoDevice device;
    device.SetScreen(screen.width(), screen.height());
    Queue page(g_Cfg.notificationQueue);
    page.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.ListedCount() > 0 && !page.IsScanning(); }));
    const std::string where = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    QRect pageRect;
    ASSERT_TRUE(GetPageRect(ClassifyScreen(screen.width(), screen.height()), &pageRect));
    // For example, a 240x320 screen leaves a page of 240x268.
    EXPECT_EQ(page.size(), pageRect.size()) << where;
    const QRect list = page.List()->geometry();
    EXPECT_FALSE(page.Status()->isVisible()) << where;
    EXPECT_GE(list.top(), HeaderSubtitleBand(page.width()).bottom()) << where;
    for (QPushButton* button : page.findChildren<QPushButton*>()) {
      EXPECT_TRUE(button->isVisible()) << where << ": " << button->text().toStdString();
      EXPECT_TRUE(page.rect().contains(button->geometry())) << where << ": " << button->text().toStdString();
      // QRect::bottom() is the last row inside the list, so a button starting on the very next row
      // still passes.
      EXPECT_GT(button->geometry().top(), list.bottom()) << where;
    }
    EXPECT_TRUE(page.rect().contains(list)) << where;
    page.done(kPageCancel);
  }
}

// A queue that cannot be read says so instead of "no duplicates".
TEST_F(NotifyQueueTest, FailedScanShowsItsFailure) {
  UiTestDevice device;
  m_boxes.Answer(kBoxError, 0, kBoxResultClose);
  // Set before the page opens, because its scan is what asks for the handles.
  platform::TestHooks::FailRequest("Notifications::GetHandles", platform::kErrorGenFailure);
  Queue page(g_Cfg.notificationQueue);
  page.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.ListedCount() == Queue::kUnknown && !page.IsScanning(); }));
  // Exactly one box: the error must not be followed by a "no duplicates" message.
  ASSERT_EQ(m_boxes.Asked().size(), 1u);
  EXPECT_EQ(m_boxes.Asked()[0].nKind, kBoxError);
  EXPECT_EQ(page.DuplicatesFound(), Queue::kUnknown);
  page.done(kPageCancel);
}

// An empty queue lists 0, and the scan ends with the "no duplicates" box.
TEST_F(NotifyQueueTest, EmptyQueueListsNothing) {
  UiTestDevice device;
  m_boxes.Answer(kBoxSuccess, Queue::kScanFinishedRememberID, kBoxResultClose);
  Queue page(g_Cfg.notificationQueue);
  page.show();
  // The expected count is 0, so the wait is for the closing box instead of a positive count.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !m_boxes.Asked().empty(); }));
  EXPECT_EQ(page.ListedCount(), 0);
  EXPECT_EQ(page.DuplicatesFound(), 0);
  EXPECT_EQ(m_boxes.Asked()[0].text.toStdString(),
            "A total of 0 notifications were scanned. No duplicate notifications were found.");
  page.done(kPageCancel);
}

}  // namespace
