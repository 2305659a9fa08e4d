/*
 * Checks the database browser page on a host device kept in a folder: what it lists, and that a
 * record walk ends when it should. The expected texts of the demo test come from the command line
 * front end reading the same device, so both have to agree. A tap starts a walk that fills the
 * record list while events are processed, so the tests pump events until a condition holds.
 * Whether a walk runs is asked of a global function, which still answers after the page is gone.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/stores/DatabaseStore.h"
#include "tests/ui/DemoChain.h"
#include "tests/ui/PageAndCli.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "tests/ui/UiTestDevice.h"
#include "tools/cedb/DBWalks.h"
#include "ui/controls/CGradientProgressCtrl.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/modules/cedb/CDlg_CEDB.h"

namespace {

using Browser = CDlg_CEDB;
using Rows = ListTexts;

std::vector<std::string> Headings(const CSortListCtrl& list) {
  std::vector<std::string> headings;
  for (int c = 0; c < list.GetColumnCount(); ++c) headings.push_back(list.headerItem()->text(c).toStdString());
  return headings;
}

// Matches the whole text of column 0 and gives the first row that has it, or -1.
int RowOf(const CSortListCtrl& list, const std::string& name) {
  for (int row = 0; row < list.GetItemCount(); ++row)
    if (list.GetItemText(row, 0).toStdString() == name) return row;
  return -1;
}

// Makes the row current before calling the handler, which is given no name. The ASSERT leaves just
// this function on failure, so the calling test goes on without a tap.
void Tap(Browser& page, const std::string& name) {
  const int row = RowOf(*page.Databases(), name);
  ASSERT_GE(row, 0) << name;
  page.Databases()->setCurrentItem(page.Databases()->topLevelItem(row));
  page.OnDatabaseTapped();
}

// Both parts are needed: a walk that was stopped is no longer running but may have left the bar
// short of 100.
bool WalkDone(const Browser& page) {
  return page.Progress()->GetPos() == 100 && !IsDBRecordWalkRunning();
}

using Records = std::vector<std::vector<platform::PropertyValue>>;

void AddDatabase(const std::string& name, const Records& records) {
  platform::DatabaseInfo info;
  info.strName = name;
  platform::ObjectId oid = 0;
  ASSERT_TRUE(platform::host::HostDevice::Current()->Databases().Add(info, records, &oid));
}

// Records of one LONG property each, numbered from 0: long enough a walk
// to be still running when the test acts.
Records LongRecords(size_t count) {
  Records records(count);
  for (size_t i = 0; i < count; ++i) {
    platform::PropertyValue value;
    value.propid = platform::MakePropertyId(1, platform::kCevtI4);
    value.lVal = static_cast<int32_t>(i);
    records[i] = {value};
  }
  return records;
}

class DatabaseBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are global, so each test begins from default ones.
    g_Cfg = CCfg();
    m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
  }

  ScriptedMessageBoxes m_boxes;
};

// From the launcher: the databases and a database's records as the
// headless front end lists them; tapping the open database again does
// nothing; closing ends the module.
TEST_F(DatabaseBrowserTest, BrowsesTheDemoDatabasesFromTheLauncher) {
  DemoDevice device;
  const nlohmann::json databases = CliJson(device, "db list")["databases"];
  const nlohmann::json mail = CliJson(device, "db show pmailMsgs");
  Rows listed;
  Rows records;
  std::vector<std::string> headings;
  std::string doneText;
  PageScript script({PageScript::On<Browser>([&](Browser& page) {
    // Returning false makes the script offer the page again at its next poll, so the tap waits for
    // the list.
    if (!page.IsListed()) return false;
    listed = ListRows(*page.Databases());
    Tap(page, "pmailMsgs");
    // This lambda returns bool, where a fatal ASSERT does not compile, so a timeout is added as a
    // failure and the step goes on.
    if (!ProcessEventsUntil([&] { return WalkDone(page); })) ADD_FAILURE() << "the walk did not end";
    records = ListRows(*page.Records());
    headings = Headings(*page.Records());
    doneText = page.Progress()->GetWindowText().toStdString();
    Tap(page, "pmailMsgs");
    // No events are pumped here after the second tap, so this catches a list that the tap itself
    // emptied.
    EXPECT_EQ(ListRows(*page.Records()), records);
    const int row = RowOf(*page.Databases(), "\\Property Types");
    EXPECT_FALSE(page.Databases()->topLevelItem(row)->icon(0).isNull());
    page.reject();
    return true;
  })});
  {
    CKlemmickDlg launcher;
    // The call blocks while the page is open; the step above runs from the script's timer
    // meanwhile.
    EXPECT_EQ(launcher.LaunchAction(kActDatabases), 1);
  }
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(IsDBRecordWalkRunning());

  Rows expectedList;
  for (const nlohmann::json& db : databases)
    expectedList.push_back({db["name"], std::to_string(db["records"].get<uint32_t>()),
                            std::to_string(db["size"].get<uint32_t>())});
  EXPECT_EQ(listed, expectedList);
  EXPECT_EQ(headings, mail["columns"].get<std::vector<std::string>>());
  Rows expectedRecords;
  for (const nlohmann::json& record : mail["records"]) expectedRecords.push_back(record.get<std::vector<std::string>>());
  EXPECT_EQ(records, expectedRecords);
  EXPECT_EQ(records.size(), 12u);
  EXPECT_EQ(doneText, "Done, \"pmailMsgs\"");
}

// Tapping another database while a walk runs stops that walk first: the
// record list holds only the new database's rows.
TEST_F(DatabaseBrowserTest, AnotherDatabaseStopsTheRunningWalk) {
  UiTestDevice device;
  AddDatabase("Big", LongRecords(20000));
  platform::PropertyValue text;
  text.propid = platform::MakePropertyId(2, platform::kCevtLpwstr);
  text.lpwstr = "only";
  // One record with three properties of the same id, to show that equal ids keep separate columns.
  AddDatabase("Small", {{text, text, text}});

  Browser page;
  page.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsListed(); }));
  Tap(page, "Big");
  // Rows have to be there before the second tap, or a list that was not emptied would go
  // unnoticed.
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.Records()->GetItemCount() > 10; }));
  Tap(page, "Small");
  ASSERT_TRUE(ProcessEventsUntil([&] { return WalkDone(page); }));
  EXPECT_EQ(Headings(*page.Records()), (std::vector<std::string>{"TEXT:4, ID:2", "TEXT:4, ID:2", "TEXT:4, ID:2"}));
  EXPECT_EQ(ListRows(*page.Records()), (Rows{{"only", "only", "only"}}));
  page.done(kPageCancel);
  EXPECT_FALSE(IsDBRecordWalkRunning());
}

// Closing the page while a walk runs stops it.
TEST_F(DatabaseBrowserTest, ClosingStopsTheWalk) {
  UiTestDevice device;
  AddDatabase("Big", LongRecords(20000));
  {
    Browser page;
    page.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsListed(); }));
    Tap(page, "Big");
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.Records()->GetItemCount() > 0; }));
    page.done(kPageCancel);
    // Asked while the page still exists, so it is done() that has to stop the walk and not the
    // destructor.
    EXPECT_FALSE(IsDBRecordWalkRunning());
  }
}

}  // namespace
