/*
 * Runs the notification queue against the real store of a temporary device. Tests register
 * notifications directly in the store, then scan through CNotifyQueue and compare the rows, the
 * count it returns and the store file itself. A scan returns the number of rows, or -1 when the
 * queue cannot be read, so an empty queue and a failure stay distinct. Failure cases come from
 * injected request errors and from overwriting the store file while the device is open. The report
 * texts are tested without a device.
 */
#include "tools/notifyq/CNotifyQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Notifications.h"
#include "platform/TestHooks.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/stores/NotificationStore.h"
#include "tests/TestDevice.h"

namespace {

using platform::NotificationInfo;
using platform::NotificationTrigger;
using platform::SystemTime;
using platform::UserNotification;
using Texts = std::vector<std::string>;

SystemTime Time(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute) {
  SystemTime time;
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  return time;
}

// An absent text and an empty one are different inputs, hence the optionals. Start and end left at
// their defaults mean no time is set, which a row shows as "N/A".
NotificationInfo Trigger(uint32_t type, uint32_t event, std::optional<std::string> application,
                         std::optional<std::string> arguments, SystemTime start = {}, SystemTime end = {}) {
  NotificationInfo info;
  info.trigger = NotificationTrigger{type, event, std::move(application), std::move(arguments), start, end};
  return info;
}

// Takes the notification by value and returns it, so calls can wrap Trigger. Without this part the
// four user columns read "N/A"; with it, an action whose flag is not set reads "No".
NotificationInfo WithUser(NotificationInfo info, uint32_t flags, std::optional<std::string> title,
                          std::optional<std::string> text, std::optional<std::string> sound) {
  UserNotification user;
  user.dwActionFlags = flags;
  user.strDialogTitle = std::move(title);
  user.strDialogText = std::move(text);
  user.strSound = std::move(sound);
  info.userNotification = user;
  return info;
}

class CNotifyQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration is global, so it is reset to keep one test's settings out of the next.
    g_Cfg = CCfg();
    // Dates as "2004-06-03, 08:45" whatever the host's locale.
    std::ofstream(m_device.Folder() / platform::host::DeviceFolder::kDescriptionFile)
        << "[locale]\nlong_date = \"yyyy'-'MM'-'dd\"\nshort_date = \"yyyy'-'MM'-'dd\"\ntime = \"HH:mm\"\n";
    // Opened only after the description is written, so that the device starts with these date
    // formats. The temporary stream above has closed the file by then.
    m_device.Open();
  }

  // Goes straight to the store, so the tests' input does not depend on the class under test. A
  // failed registration is recorded and gives handle 0.
  uint32_t Add(const NotificationInfo& info) {
    uint32_t handle = 0;
    EXPECT_TRUE(platform::host::HostDevice::Current()->Notifications().Add(info, &handle));
    return handle;
  }

  // Uses m_settings as it stands at the call, so a test changes it beforehand. Pass a pointer to
  // tell a failed scan from an empty one, since both give no rows.
  std::vector<NOTIFICATIONROW> Scan(int32_t* pnResult = nullptr) {
    std::vector<NOTIFICATIONROW> rows;
    const int32_t nResult = CNotifyQueue::Enumerate(m_settings, &rows, {});
    if (pnResult) *pnResult = nResult;
    return rows;
  }

  // Copies the columns into a plain vector so that they compare with the expected lists.
  static Texts Row(const NOTIFICATIONROW& row) { return Texts(row.columns.begin(), row.columns.end()); }

  std::filesystem::path StoreFile() const {
    return m_device.Folder() / platform::host::DeviceFolder::kNotificationFile;
  }

  TestDevice m_device;
  // A copy of the defaults, which a test can change without touching the global configuration.
  NotificationQueueSettings m_settings = CCfg::Defaults().notificationQueue;
};

// Every trigger type with its texts; a type the queue never lists and a
// notification without a trigger are left out.
TEST_F(CNotifyQueueTest, ListsEveryTriggerTypeWithItsTexts) {
  // The three event triggers cover the three outcomes of the event column: a known text, an empty
  // text for the machine name change, and "N/A" for event 20.
  Add(Trigger(platform::kCntEvent, platform::kNotificationEventSyncEnd, "\\Windows\\repllog.exe", "AppRunAfterSync"));
  Add(Trigger(platform::kCntEvent, platform::kNotificationEventMachineNameChange, "\\Windows\\repllog.exe", ""));
  Add(Trigger(platform::kCntEvent, 20, "\\Windows\\services.exe", std::nullopt));
  Add(WithUser(Trigger(platform::kCntTime, 0, "\\Windows\\calnot.exe", "-alarm 17", Time(2004, 6, 3, 8, 45)),
               platform::kPuiLed | platform::kPuiDialog | platform::kPuiSound, "Dentist", std::nullopt,
               "\\Windows\\Alarm1.wav"));
  // A time trigger with no start time is still listed, with "N/A" in the time column.
  Add(WithUser(Trigger(platform::kCntTime, 0, "\\Windows\\calnot.exe", "-alarm 18"), platform::kPuiVibrate,
               std::nullopt, std::nullopt, std::nullopt));
  Add(WithUser(Trigger(platform::kCntPeriod, 0, "\\Program Files\\Notes\\Notes.exe", "-remind",
                       Time(2004, 6, 7, 9, 0), Time(2004, 6, 7, 17, 30)),
               platform::kPuiSound | platform::kPuiRepeat, std::nullopt, std::nullopt, "\\Windows\\Reminder.wav"));
  // No user part is attached, so the last four columns must read "N/A" and not "No".
  Add(Trigger(platform::kCntClassicTime, 0, "\\Windows\\clock.exe", "AppRunAtTime", Time(2004, 6, 2, 6, 30)));
  Add(Trigger(5, 0, "\\Windows\\unknown.exe", ""));
  Add(WithUser(NotificationInfo(), platform::kPuiLed, std::nullopt, std::nullopt, std::nullopt));

  int32_t nResult = 0;
  const std::vector<NOTIFICATIONROW> rows = Scan(&nResult);
  // Nine notifications went in and two are left out: type 5 and the one without a trigger. The
  // sizes are asserted first because the loop below indexes both lists.
  ASSERT_EQ(nResult, 7);
  ASSERT_EQ(rows.size(), 7u);
  // Columns are command line, event or time, type, vibration, LED, sound and dialog. Rows keep the
  // order of registration. Empty arguments add no trailing space to the command line, and a
  // missing dialog text shows as "N/A" inside its column.
  const std::vector<Texts> expected = {
      {"\\Windows\\repllog.exe AppRunAfterSync", "Data synchronization finished", "System event notification",
       "N/A", "N/A", "N/A", "N/A"},
      {"\\Windows\\repllog.exe", "", "System event notification", "N/A", "N/A", "N/A", "N/A"},
      {"\\Windows\\services.exe", "N/A", "System event notification", "N/A", "N/A", "N/A", "N/A"},
      {"\\Windows\\calnot.exe -alarm 17", "2004-06-03, 08:45", "Time-based notification", "No", "Yes",
       "Yes, \"\\Windows\\Alarm1.wav\"", "Yes, Title=\"Dentist\", Text=\"N/A\""},
      {"\\Windows\\calnot.exe -alarm 18", "N/A", "Time-based notification", "Yes", "No", "No", "No"},
      {"\\Program Files\\Notes\\Notes.exe -remind", "2004-06-07, 09:00 - 2004-06-07, 17:30",
       "Time-based notification active for a specified period of time", "No", "No",
       "Yes, \"\\Windows\\Reminder.wav\", Repeat", "No"},
      {"\\Windows\\clock.exe AppRunAtTime", "2004-06-02, 06:30",
       "Time-based notification, standard command line (obsolete)", "N/A", "N/A", "N/A", "N/A"},
  };
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Row(rows[i]), expected[i]) << i;
  // The image follows the trigger type: 4 for an event, 1 for a time, 3 for a period and 2 for the
  // classic time.
  EXPECT_EQ(rows[0].nImage, 4);
  EXPECT_EQ(rows[3].nImage, 1);
  EXPECT_EQ(rows[5].nImage, 3);
  EXPECT_EQ(rows[6].nImage, 2);
  // Row 3 also carries a dialog title and a sound path, which must count towards its size.
  EXPECT_GT(rows[3].dwSize, rows[1].dwSize);
}

TEST_F(CNotifyQueueTest, TypesSwitchedOffAreNotListed) {
  Add(Trigger(platform::kCntEvent, platform::kNotificationEventWakeup, "\\Windows\\calnot.exe", ""));
  Add(Trigger(platform::kCntTime, 0, "\\Windows\\calnot.exe", "", Time(2004, 6, 3, 8, 45)));
  // Both triggers are in the store; the setting hides the event only from the scan.
  m_settings.dwEvent = 0;
  const std::vector<NOTIFICATIONROW> rows = Scan();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].columns[NOTIFICATIONROW::kColType], "Time-based notification");
}

TEST_F(CNotifyQueueTest, EmptyQueueListsNothingAndSucceeds) {
  // Starts at the failure value, so the 0 below must come from the scan.
  int32_t nResult = -1;
  EXPECT_TRUE(Scan(&nResult).empty());
  EXPECT_EQ(nResult, 0);
}

// Registrations equal but for the case of their texts are duplicates;
// ones at another time are not.
TEST_F(CNotifyQueueTest, DuplicatesDifferOnlyInCase) {
  // Type, arguments, flags, dialog text and sound are the same in each alarm, so only application,
  // title and time can tell two apart.
  const auto alarm = [](const char* application, const char* title, SystemTime time) {
    return WithUser(Trigger(platform::kCntClassicTime, 0, application, "AppRunAtTime", time),
                    platform::kPuiDialog | platform::kPuiSound, title, "Wake up", "\\Windows\\Alarm2.wav");
  };
  Add(alarm("\\Windows\\clock.exe", "Alarm", Time(2004, 6, 2, 6, 30)));
  Add(alarm("\\WINDOWS\\CLOCK.EXE", "ALARM", Time(2004, 6, 2, 6, 30)));
  Add(alarm("\\Windows\\clock.exe", "Alarm", Time(2004, 6, 2, 6, 31)));
  Add(alarm("\\windows\\clock.exe", "alarm", Time(2004, 6, 2, 6, 30)));
  Add(alarm("\\Windows\\clock.exe", "Alarm", Time(2004, 6, 2, 6, 31)));
  // This pair differs in the case of a letter outside ASCII, so folding only A to Z would miss it.
  Add(alarm("\\Windows\\Ärger.exe", "Alarm", Time(2004, 6, 2, 6, 30)));
  Add(alarm("\\windows\\äRGER.exe", "alarm", Time(2004, 6, 2, 6, 30)));
  std::vector<NOTIFICATIONROW::Texts> texts;
  for (const NOTIFICATIONROW& row : Scan()) texts.push_back(row.columns);
  // The first of each set stays false and later ones are true. The sets are 0, 1, 3 at 6:30, then
  // 2, 4 at 6:31, then 5, 6 with the umlaut, so a duplicate need not be next to its original.
  EXPECT_EQ(CNotifyQueue::FindDuplicates(texts), (std::vector<bool>{false, true, false, true, true, false, true}));
}

// A cleared notification is gone from the device's store for good.
TEST_F(CNotifyQueueTest, DeleteClearsTheNotificationFromTheStore) {
  const uint32_t kept = Add(Trigger(platform::kCntEvent, platform::kNotificationEventWakeup, "a.exe", ""));
  const uint32_t gone = Add(Trigger(platform::kCntEvent, platform::kNotificationEventWakeup, "b.exe", ""));
  EXPECT_TRUE(CNotifyQueue::Delete(gone));
  // The handle is no longer valid after the first delete, so a second one fails and sets the error
  // code.
  EXPECT_FALSE(CNotifyQueue::Delete(gone));
  EXPECT_EQ(platform::LastErrorCode(), platform::kErrorInvalidHandle);
  // Closing and reopening makes the scan work from what was stored, not from what the first
  // session held in memory.
  EXPECT_TRUE(platform::host::HostDevice::Close());
  m_device.Open();
  const std::vector<NOTIFICATIONROW> rows = Scan();
  ASSERT_EQ(rows.size(), 1u);
  // The remaining notification keeps its handle across the reopening.
  EXPECT_EQ(rows[0].hNotification, kept);
}

// A notification that cannot be read is skipped; the queue that cannot be
// counted fails the scan.
TEST_F(CNotifyQueueTest, FailuresOfTheService) {
  Add(Trigger(platform::kCntEvent, platform::kNotificationEventWakeup, "a.exe", ""));
  Add(Trigger(platform::kCntEvent, platform::kNotificationEventWakeup, "b.exe", ""));
  // The injected failure hits one request only: reading a.exe fails, and the scan goes on to
  // b.exe.
  platform::TestHooks::FailRequest("Notifications::Get", platform::kErrorGenFailure);
  const std::vector<NOTIFICATIONROW> rows = Scan();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].columns[0], "b.exe");

  platform::TestHooks::FailRequest("Notifications::GetHandles", platform::kErrorGenFailure);
  // Starts at 0, the result of an empty queue, so that -1 proves the failure was reported.
  int32_t nResult = 0;
  EXPECT_TRUE(Scan(&nResult).empty());
  EXPECT_EQ(nResult, -1);
}

// Binary mode keeps the bytes exact, as the comparison with the damaged content needs.
std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A damaged store fails the scan and is left as it is.
TEST_F(CNotifyQueueTest, DamagedStoreFailsAndStaysUnchanged) {
  Add(Trigger(platform::kCntEvent, platform::kNotificationEventWakeup, "a.exe", ""));
  const std::string good = Bytes(StoreFile());
  std::string random(4096, '\0');
  // Computed from the index, so each run damages the store with the same bytes.
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
  // The second case is the first half of a good store, which begins correctly and breaks off,
  // unlike the first, which is wrong from the start.
  for (const std::string& damaged : {random, good.substr(0, good.size() / 2)}) {
    // The temporary stream closes at the end of the statement, so the whole content is on disk
    // before the scan. The device stays open, so the scan has to notice a file changed beneath it.
    std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << damaged;
    int32_t nResult = 0;
    EXPECT_TRUE(Scan(&nResult).empty());
    EXPECT_EQ(nResult, -1);
    // Delete must fail before writing anything; the byte comparison below would show a store
    // rewritten as empty or repaired.
    EXPECT_FALSE(CNotifyQueue::Delete(1));
    EXPECT_EQ(Bytes(StoreFile()), damaged);
  }
}

// A count of -1 means unknown and shows as "N/A", while 0 is a real result and shows as a number.
TEST(CNotifyQueueReportTest, UnknownCountsShowAsNotAvailable) {
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(CNotifyQueue::ReportRows(-1, -1, 0, 0), (Rows{{"Notifications scanned:", "N/A"},
                                                          {"Dupliacte notifications found:", "N/A"},
                                                          {"Deleted notifications:", "0"},
                                                          {"Space reclaimed:", "0 bytes"}}));
  // The arguments are scanned, found, deleted and bytes reclaimed, so the last row takes the 300.
  EXPECT_EQ(CNotifyQueue::ReportRows(12, 2, 2, 300).back().second, "300 bytes");
}

}  // namespace
