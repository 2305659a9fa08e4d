// The notification service read and cleared through the platform layer,
// on a queue written by the host's store.

#include "platform/Notifications.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/stores/NotificationStore.h"
#include "tests/FatImageTools.h"
#include "tests/TestDevice.h"
#include "tests/platform/host/stores/DamagedStore.h"

namespace platform {
namespace {

// Leaves the remaining members, the day of the week among them, at their defaults.
// ReadsBothPartsWithTheirMissingTexts expects that day filled in when the time is read back.
SystemTime Time(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute) {
  SystemTime t;
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  return t;
}

// A notification with both parts. The arguments are an empty text and the dialog text is not set
// at all, so the tests can check that the two stay different through the store.
NotificationInfo Alarm() {
  NotificationInfo info;
  NotificationTrigger trigger;
  trigger.dwType = kCntPeriod;
  trigger.strApplication = "\\Windows\\clock.exe";
  trigger.strArguments = "";
  trigger.stStartTime = Time(2004, 3, 1, 7, 30);
  trigger.stEndTime = Time(2004, 3, 1, 8, 0);
  info.trigger = trigger;
  UserNotification user;
  user.dwActionFlags = kPuiLed | kPuiSound | kPuiRepeat;
  user.strSound = "\\Windows\\Alarm1.wav";
  user.strDialogTitle = "Wake up";
  user.nMaxSound = 10;
  info.userNotification = user;
  return info;
}

// Asks twice: without a buffer to learn the count, then with a vector of that size. On an empty
// queue the second call again passes a size of 0, and the result is an empty vector.
std::vector<uint32_t> Handles() {
  uint32_t count = 0;
  EXPECT_TRUE(Notifications::GetHandles(nullptr, 0, &count));
  std::vector<uint32_t> handles(count);
  EXPECT_TRUE(Notifications::GetHandles(handles.data(), count, &count));
  return handles;
}

class NotificationsTest : public ::testing::Test {
 protected:
  // Adds through the host's store, as the tests need a queue to read; reading and clearing then go
  // through Notifications. A failure is recorded and the test runs on.
  uint32_t Add(const NotificationInfo& info) {
    uint32_t handle = 0;
    EXPECT_TRUE(Store().Add(info, &handle)) << ErrorCodeText(LastErrorCode());
    return handle;
  }
  const host::NotificationStore& Store() { return host::HostDevice::Current()->Notifications(); }

  TestDevice m_device;
};

// Nothing is added here, so there is no store file. Listing succeeds with no handles, whereas
// reading or clearing a certain handle fails as an invalid handle.
TEST_F(NotificationsTest, AMissingStoreIsAnEmptyQueue) {
  EXPECT_TRUE(Handles().empty());
  NotificationInfo info;
  EXPECT_FALSE(Notifications::Get(1, &info));
  EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);
  EXPECT_FALSE(Notifications::Clear(1));
  EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);
  // Checked last, after the list, the read and the clear have all had the chance to create the
  // file.
  EXPECT_FALSE(std::filesystem::exists(Store().Path())) << "reading creates nothing";
}

TEST_F(NotificationsTest, ReadsBothPartsWithTheirMissingTexts) {
  NotificationInfo onEvent;
  // A trigger by event instead of by time: the arguments are absent and both times stay unset,
  // which must read back as no text and as year 0.
  onEvent.trigger = NotificationTrigger{kCntEvent, kNotificationEventSyncEnd, "\\Windows\\repllog.exe",
                                        std::nullopt, {}, {}};
  const uint32_t first = Add(onEvent);
  const uint32_t second = Add(Alarm());
  // Neither a trigger nor a user part, just a status; its size is that of the header alone.
  NotificationInfo bare;
  bare.dwStatus = 1;
  const uint32_t third = Add(bare);
  EXPECT_EQ(Handles(), (std::vector<uint32_t>{first, second, third}));

  NotificationInfo read;
  ASSERT_TRUE(Notifications::Get(first, &read));
  EXPECT_EQ(read.hNotification, first);
  ASSERT_TRUE(read.trigger);
  EXPECT_EQ(read.trigger->dwEvent, kNotificationEventSyncEnd);
  EXPECT_EQ(read.trigger->strApplication, "\\Windows\\repllog.exe");
  EXPECT_EQ(read.trigger->strArguments, std::nullopt);
  EXPECT_EQ(read.trigger->stStartTime.wYear, 0);
  EXPECT_FALSE(read.userNotification);

  ASSERT_TRUE(Notifications::Get(second, &read));
  ASSERT_TRUE(read.trigger && read.userNotification);
  EXPECT_EQ(read.trigger->strArguments, "");
  const SystemTime start = read.trigger->stStartTime;
  // The day of the week was not given to Add. 1 March 2004 was a Monday, which SystemTime counts
  // as 1 because Sunday is 0.
  EXPECT_EQ(std::vector<int>({start.wYear, start.wMonth, start.wDay, start.wHour, start.wMinute, start.wDayOfWeek}),
            std::vector<int>({2004, 3, 1, 7, 30, 1}));  // a Monday
  EXPECT_EQ(read.trigger->stEndTime.wHour, 8);
  EXPECT_EQ(read.userNotification->dwActionFlags, uint32_t{kPuiLed | kPuiSound | kPuiRepeat});
  EXPECT_EQ(read.userNotification->strDialogTitle, "Wake up");
  EXPECT_EQ(read.userNotification->strDialogText, std::nullopt);
  EXPECT_EQ(read.userNotification->nMaxSound, 10u);

  // The same variable still holds both parts of the second notification, so this also shows that
  // Get clears the parts which the new one lacks.
  ASSERT_TRUE(Notifications::Get(third, &read));
  EXPECT_EQ(read.dwStatus, 1u);
  EXPECT_FALSE(read.trigger);
  EXPECT_FALSE(read.userNotification);

  // Header 16, trigger 52 and user part 24, texts as UTF-16 with their NUL:
  // "\Windows\clock.exe" 19 units, "" 1, "\Windows\Alarm1.wav" 20, "Wake up" 8.
  uint32_t bytes = 0;
  ASSERT_TRUE(Notifications::GetSize(second, &bytes));
  // The fixed parts make 92 bytes and the 48 units of text 96, together 188. The absent dialog
  // text adds nothing, while the empty arguments cost the two bytes of their NUL.
  EXPECT_EQ(bytes, 16u + 52 + 24 + 2 * (19 + 1 + 20 + 8));
  ASSERT_TRUE(Notifications::GetSize(third, &bytes));
  EXPECT_EQ(bytes, 16u);
}

TEST_F(NotificationsTest, ClearedHandlesAreNeverHandedOutAgain) {
  const uint32_t first = Add(Alarm());
  const uint32_t second = Add(Alarm());
  // Clears the newest handle on purpose: numbering that goes on from the highest handle still in
  // the queue would hand this one out again.
  ASSERT_TRUE(Notifications::Clear(second));
  EXPECT_FALSE(Notifications::Clear(second));
  EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);
  const uint32_t third = Add(Alarm());
  EXPECT_NE(third, second);
  EXPECT_EQ(Handles(), (std::vector<uint32_t>{first, third}));

  uint32_t one[1];
  uint32_t count = 0;
  // Room for one handle while two are queued: the call fails, yet count tells the caller how large
  // a buffer to bring.
  EXPECT_FALSE(Notifications::GetHandles(one, 1, &count));
  EXPECT_EQ(LastErrorCode(), kErrorInsufficientBuffer);
  EXPECT_EQ(count, 2u);
}

// Store files that are not sound notification stores: every call fails
// with kErrorFileCorrupt and the file keeps its bytes.
TEST_F(NotificationsTest, DamagedStoresAreRefusedAndLeftAlone) {
  // A fixed seed makes the noise the same on each run.
  std::mt19937 random(7);
  std::string noise(8192, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // A sound store to cut and to change.
  for (int i = 0; i < 60; ++i) Add(Alarm());
  const std::string sound = fatimage::ReadHostFile(Store().Path());
  // Makes sure that the half kept by the truncated case is still more than 4096 bytes and not just
  // a stub of a file.
  ASSERT_GT(sound.size(), 8192u);

  // The first two cases are broken as database files. The other three are databases that SQLite
  // itself accepts, but with another application id, an extra trigger or a month 13, so the
  // service has to check more than the file format.
  const DamagedStore cases[] = {
      {"random bytes", noise, nullptr},
      {"truncated", sound.substr(0, sound.size() / 2), nullptr},
      {"sqlite of another kind", "", "PRAGMA application_id = 1"},
      {"a trigger", "", "CREATE TRIGGER t AFTER DELETE ON notification BEGIN SELECT 1; END"},
      {"a malformed time", "", "UPDATE notification SET start_time = '2004-13-01 07:30:00'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.Write(Store().Path(), sound);
    const std::string before = fatimage::ReadHostFile(Store().Path());
    uint32_t count = 0;
    NotificationInfo info;
    // A damaged file may fail at the list, but a malformed time belongs to a row and may first
    // show when that row is read. One of the two calls has to refuse, and the one that does sets
    // the error checked next.
    EXPECT_FALSE(Notifications::GetHandles(nullptr, 0, &count) && Notifications::Get(1, &info));
    EXPECT_EQ(LastErrorCode(), kErrorFileCorrupt);
    EXPECT_FALSE(Notifications::Clear(1));
    EXPECT_EQ(LastErrorCode(), kErrorFileCorrupt);
    // The damage was done before these bytes were taken, so a difference would come from the
    // service, for example from a clear that was partly carried out.
    EXPECT_EQ(fatimage::ReadHostFile(Store().Path()), before);
    // SQLite puts its rollback journal beside the database under this name; a refused clear must
    // not leave one behind.
    EXPECT_FALSE(std::filesystem::exists(Store().Path() + "-journal"));
  }
}

// The service keeps the store open between calls; whatever another
// program did to the file meanwhile shows at the next call.
TEST_F(NotificationsTest, ChangesByAnotherProgramShowAtTheNextCall) {
  const uint32_t first = Add(Alarm());
  const uint32_t second = Add(Alarm());
  // The bytes of the store with both alarms in it, used below as the replacement file and as the
  // base for the damage.
  const std::string twoAlarms = fatimage::ReadHostFile(Store().Path());
  // Listing and reading once gives the service the chance to open the store and keep what it read
  // before the other program changes anything.
  ASSERT_EQ(Handles(), (std::vector<uint32_t>{first, second}));
  NotificationInfo info;
  ASSERT_TRUE(Notifications::Get(first, &info));

  // The statement deletes handle 1, which is first, and adds handle 7 with a trigger alone. Both
  // changes must show although the file is changed in place.
  DamagedStore::RunSql(Store().Path(),
                       "DELETE FROM notification WHERE handle = 1;"
                       " INSERT INTO notification (handle, trigger_type, trigger_event, application)"
                       " VALUES (7, 1, 2, 'x.exe')");
  EXPECT_EQ(Handles(), (std::vector<uint32_t>{second, 7}));
  EXPECT_FALSE(Notifications::Get(first, &info));
  EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);
  ASSERT_TRUE(Notifications::Get(7, &info));
  EXPECT_EQ(info.trigger->strApplication, "x.exe");

  // A copy renamed over the file.
  fatimage::WriteHostFile(Store().Path() + ".new", twoAlarms);
  // A rename puts a different file under the same path, and a connection opened earlier would
  // still read the old one. The first alarm coming back proves that the new file is used.
  std::filesystem::rename(Store().Path() + ".new", Store().Path());
  EXPECT_EQ(Handles(), (std::vector<uint32_t>{first, second}));

  // Pages overwritten in place, the file's size and header kept.
  std::string damaged = twoAlarms;
  // SQLite's file header takes the first 100 bytes, so it stays whole with its change counter
  // while everything behind it is overwritten.
  for (size_t i = 100; i < damaged.size(); ++i) damaged[i] = static_cast<char>(i * 7);
  fatimage::WriteHostFile(Store().Path(), damaged);
  // Moves the file time on by a second: size and header are unchanged, and two writes close
  // together could otherwise carry the same time, leaving no sign of the change.
  std::filesystem::last_write_time(Store().Path(),
                                   std::filesystem::last_write_time(Store().Path()) + std::chrono::seconds(1));
  uint32_t count = 0;
  EXPECT_FALSE(Notifications::GetHandles(nullptr, 0, &count));
  EXPECT_EQ(LastErrorCode(), kErrorFileCorrupt);
  EXPECT_FALSE(Notifications::Get(second, &info));
  EXPECT_EQ(LastErrorCode(), kErrorFileCorrupt);
  EXPECT_EQ(fatimage::ReadHostFile(Store().Path()), damaged);

  // With the file gone the service is back at the empty queue, and nothing of the damaged or
  // earlier store may linger.
  std::filesystem::remove(Store().Path());
  EXPECT_TRUE(Handles().empty());
}

}  // namespace
}  // namespace platform
