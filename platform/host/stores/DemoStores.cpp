/*
 * Fills a notification store and a database store with sample content from constant tables. Small
 * builders turn each table row into the stores' own types: a NotificationInfo, or a DatabaseInfo
 * with a list of property records. The two public methods walk their table in order and pass each
 * result to the store's Add. They stop at the first failure, with the store's path and the last
 * error in the caller's text. Times are fixed dates or offsets from one fixed day, so the clock
 * plays no part.
 */
#include "platform/host/stores/DemoStores.h"

#include <fmt/format.h>

#include "platform/Database.h"
#include "platform/LastError.h"
#include "platform/Notifications.h"
#include "platform/host/stores/DatabaseStore.h"
#include "platform/host/stores/NotificationStore.h"

namespace platform::host {

namespace {

// A FileTime counts steps of 100 nanoseconds: 60 seconds of 10,000,000 steps each.
constexpr int64_t kTicksPerMinute = 600'000'000;
// 2004-06-01 00:00 UTC, the day the demo's calendar starts.
constexpr int64_t kDemoDay = 127305216000000000;

// Both offsets may be negative, and minutes may run past a day. DemoTime(2, 540) adds 2 * 1440 +
// 540 = 3420 minutes and gives 2004-06-03 09:00. The days are widened to 64 bits before they are
// multiplied, and the product with the ticks needs that width.
FileTime DemoTime(int days, int minutes) {
  return static_cast<FileTime>(kDemoDay + (int64_t{days} * 24 * 60 + minutes) * kTicksPerMinute);
}

// Sets no weekday: the notification store keeps a time as text without one and works it out on
// reading. All zeros stand for no time.
SystemTime Time(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute) {
  SystemTime time;
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  return time;
}

// A notification as the demo lists it; null texts are std::nullopt.
struct DemoNotification {
  uint32_t type;  // 0: no trigger
  uint32_t event;
  const char* application;
  const char* arguments;
  SystemTime start;
  SystemTime end;
  bool user;  // has a user notification
  // The actions and the three texts below count only when user is true.
  uint32_t actions;
  const char* title;
  const char* text;
  const char* sound;
};

// Keeps a null text apart from an empty one: "" stays a present, empty string. Building a
// std::string from a null pointer is undefined, so texts that may be null must pass through here.
[[nodiscard]] std::optional<std::string> Optional(const char* text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

// Every trigger type and event kind, duplicates (one differs only in the
// case of its texts), a type the queue never lists and a record without a
// trigger.
const DemoNotification kNotifications[] = {
    {kCntEvent, kNotificationEventSyncEnd, "\\Windows\\repllog.exe", "AppRunAfterSync", {}, {}, false, 0, nullptr,
     nullptr, nullptr},
    {kCntEvent, kNotificationEventSyncEnd, "\\Windows\\repllog.exe", "AppRunAfterSync", {}, {}, false, 0, nullptr,
     nullptr, nullptr},
    {kCntEvent, kNotificationEventWakeup, "\\Windows\\calnot.exe", "", {}, {}, false, 0, nullptr, nullptr, nullptr},
    {kCntEvent, kNotificationEventTimeChange, "\\Windows\\clock.exe", "AppRunAtTimeChange", {}, {}, false, 0,
     nullptr, nullptr, nullptr},
    {kCntEvent, kNotificationEventTzChange, "\\Windows\\calnot.exe", "AppRunAtTzChange", {}, {}, false, 0, nullptr,
     nullptr, nullptr},
    {kCntEvent, kNotificationEventNetConnect, "\\Program Files\\Notes\\Notes.exe", "-sync", {}, {}, false, 0,
     nullptr, nullptr, nullptr},
    {kCntEvent, kNotificationEventMachineNameChange, "\\Windows\\repllog.exe", "", {}, {}, false, 0, nullptr,
     nullptr, nullptr},
    {kCntEvent, 20, "\\Windows\\services.exe", "-refresh", {}, {}, false, 0, nullptr, nullptr, nullptr},
    {kCntTime, 0, "\\Windows\\calnot.exe", "-alarm 17", Time(2004, 6, 3, 8, 45), {}, true,
     kPuiLed | kPuiDialog | kPuiSound, "Dentist", "Dr. Miller at 9:00", "\\Windows\\Alarm1.wav"},
    {kCntTime, 0, "\\Windows\\calnot.exe", "-alarm 18", Time(0, 0, 0, 0, 0), {}, true, kPuiVibrate, nullptr,
     nullptr, nullptr},
    {kCntPeriod, 0, "\\Program Files\\Notes\\Notes.exe", "-remind", Time(2004, 6, 7, 9, 0),
     Time(2004, 6, 7, 17, 30), true, kPuiLed | kPuiVibrate | kPuiSound | kPuiRepeat, "Notes", nullptr,
     "\\Windows\\Reminder.wav"},
    {kCntClassicTime, 0, "\\Windows\\clock.exe", "AppRunAtTime", Time(2004, 6, 2, 6, 30), {}, true,
     kPuiDialog | kPuiSound, "Alarm", "Wake up", "\\Windows\\Alarm2.wav"},
    {kCntClassicTime, 0, "\\WINDOWS\\CLOCK.EXE", "AppRunAtTime", Time(2004, 6, 2, 6, 30), {}, true,
     kPuiDialog | kPuiSound, "ALARM", "Wake up", "\\Windows\\Alarm2.wav"},
    {5, 0, "\\Windows\\unknown.exe", "", {}, {}, false, 0, nullptr, nullptr, nullptr},
    {0, 0, nullptr, nullptr, {}, {}, true, kPuiLed, nullptr, nullptr, nullptr},
};

// The two parts are independent: type 0 leaves out the trigger, and user false leaves out the user
// notification. No handle is set, because the store assigns it when the row is added.
NotificationInfo MakeNotification(const DemoNotification& demo) {
  NotificationInfo info;
  if (demo.type != 0)
    info.trigger = NotificationTrigger{demo.type,  demo.event, Optional(demo.application), Optional(demo.arguments),
                                       demo.start, demo.end};
  if (demo.user) {
    UserNotification user;
    user.dwActionFlags = demo.actions;
    user.strDialogTitle = Optional(demo.title);
    user.strDialogText = Optional(demo.text);
    user.strSound = Optional(demo.sound);
    // A limit is given only along with a sound; without one it is 0.
    user.nMaxSound = demo.sound ? 10 : 0;
    info.userNotification = user;
  }
  return info;
}

// Property identifiers of the demo databases.
constexpr uint16_t kName = 0x4001;
constexpr uint16_t kCompany = 0x4002;
constexpr uint16_t kPhone = 0x4003;
constexpr uint16_t kEmail = 0x4004;
constexpr uint16_t kBirthday = 0x4005;
// Shared by the appointments, the tasks and the messages, so a new meaning here would change three
// databases.
constexpr uint16_t kSubject = 0x0037;
constexpr uint16_t kLocation = 0x0038;
constexpr uint16_t kStart = 0x0039;
constexpr uint16_t kDuration = 0x003A;
constexpr uint16_t kReminder = 0x003B;
constexpr uint16_t kDue = 0x0041;
constexpr uint16_t kPriority = 0x0042;
constexpr uint16_t kComplete = 0x0043;
constexpr uint16_t kFrom = 0x0081;
constexpr uint16_t kReceived = 0x0082;
constexpr uint16_t kSize = 0x0083;
constexpr uint16_t kFlags = 0x0084;
constexpr uint16_t kBody = 0x0085;
constexpr uint16_t kAttachment = 0x0086;

// A plain C string converts to the parameter by itself but must not be null; one that may be null
// goes through Optional first, as the contacts' e-mail does.
PropertyValue Text(uint16_t number, std::optional<std::string> text) {
  PropertyValue value;
  value.propid = MakePropertyId(number, kCevtLpwstr);
  value.lpwstr = std::move(text);
  return value;
}

PropertyValue Time(uint16_t number, FileTime time) {
  PropertyValue value;
  value.propid = MakePropertyId(number, kCevtFiletime);
  value.filetime = time;
  return value;
}

// Writes n to each integer member, cut to that member's width, so that callers need not match a
// member to the type. n is 64 bits wide to take both signed and large unsigned values: 4000000000
// arrives whole in ulVal, while lVal gets -294967296. dblVal is left alone.
PropertyValue Number(uint16_t number, uint16_t type, int64_t n) {
  PropertyValue value;
  value.propid = MakePropertyId(number, type);
  value.iVal = static_cast<int16_t>(n);
  value.lVal = static_cast<int32_t>(n);
  value.boolVal = static_cast<uint32_t>(n);
  value.uiVal = static_cast<uint16_t>(n);
  value.ulVal = static_cast<uint32_t>(n);
  return value;
}

// A repeatable pattern instead of random bytes. The cast keeps the low eight bits: the values
// start 11, 48, 85, and at i = 7 the sum 270 wraps to 14.
PropertyValue Bytes(uint16_t number, size_t count) {
  PropertyValue value;
  value.propid = MakePropertyId(number, kCevtBlob);
  for (size_t i = 0; i < count; ++i) value.blob.push_back(static_cast<uint8_t>(i * 37 + 11));
  return value;
}

// The property keeps its identifier and type; only the flag says that it has no value. This
// differs from a null text, which is a present property without a string.
PropertyValue Absent(uint16_t number, uint16_t type) {
  PropertyValue value;
  value.propid = MakePropertyId(number, type);
  value.wFlags = kPropertyNotFound;
  return value;
}

using Records = std::vector<std::vector<PropertyValue>>;

// The records differ in length on purpose of the data: a missing e-mail is still a property, with
// a null text, but a missing birthday adds no property at all. So Claire's record has four
// properties and Li's has five.
Records Contacts() {
  const struct {
    const char* name;
    const char* company;
    const char* phone;
    const char* email;  // null: none given
    int birthday;       // days after the demo day, 0 for none
  } people[] = {
      {"Avery, Jordan", "Contoso Ltd.", "(425) 555-0101", "jordan@contoso.example", -12000},
      {"Becker, Sam", "Fabrikam Inc.", "(206) 555-0144", "sam.becker@fabrikam.example", -9500},
      {"Chen, Li", "Litware", "(425) 555-0190", nullptr, -11020},
      {"Dubois, Claire", "Northwind Traders", "+33 1 55 55 01 77", "claire@northwind.example", 0},
      {"Evans, Pat", "", "(425) 555-0123", "pat@home.example", -14610},
      {"Fischer, Jonas", "Adventure Works", "+49 30 5555 0199", "jonas.fischer@adventure.example", -8200},
      {"Garc\xC3\xAD" "a, Mar\xC3\xAD" "a", "Contoso Ltd.", "+34 91 555 01 12", "maria@contoso.example", -10400},
  };
  Records records;
  for (const auto& person : people) {
    std::vector<PropertyValue> record = {Text(kName, person.name), Text(kCompany, person.company),
                                         Text(kPhone, person.phone), Text(kEmail, Optional(person.email))};
    // The offsets are negative because the birthdays lie before the demo day: -14610 days gives
    // 1964-06-01. As 0 means none, the demo day itself cannot be a birthday.
    if (person.birthday != 0) record.push_back(Time(kBirthday, DemoTime(person.birthday, 0)));
    records.push_back(std::move(record));
  }
  return records;
}

Records Appointments() {
  const struct {
    const char* subject;
    const char* location;
    // day counts from the demo day, minute from that day's midnight, and duration is in minutes.
    // The dentist's 2 and 9 * 60 give 2004-06-03 09:00, which agrees with the 8:45 alarm in
    // kNotifications; change the two together. The holiday's 7 * 24 * 60 is 10080 minutes, a week.
    int day, minute, duration;
    bool reminder;
  } meetings[] = {
      {"Team meeting", "Room 4", 0, 9 * 60, 60, true},    {"Dentist", "Dr. Miller", 2, 9 * 60, 45, true},
      {"Lunch with Sam", "Harbour Cafe", 3, 12 * 60, 90, false}, {"Project review", "Room 2", 7, 14 * 60, 120, true},
      {"Flight to Paris", "Airport", 12, 6 * 60 + 30, 135, true}, {"Holiday", "", 20, 0, 7 * 24 * 60, false},
  };
  Records records;
  for (const auto& meeting : meetings)
    records.push_back({Text(kSubject, meeting.subject), Text(kLocation, meeting.location),
                       Time(kStart, DemoTime(meeting.day, meeting.minute)),
                       Number(kDuration, kCevtI4, meeting.duration), Number(kReminder, kCevtBool, meeting.reminder)});
  return records;
}

Records Tasks() {
  const struct {
    const char* subject;
    // Days after the demo day; each task falls due at 17:00, so 0 means 2004-06-01 17:00.
    int due;
    int priority;
    bool complete;
  } tasks[] = {
      {"Back up the handheld", 1, 2, false},  {"Buy storage cards", 3, 1, true},   {"Renew the insurance", 30, 2, false},
      {"Call Jordan", 0, 0, true},            {"Clean up My Documents", 5, 1, false},
  };
  Records records;
  for (const auto& task : tasks)
    records.push_back({Text(kSubject, task.subject), Time(kDue, DemoTime(task.due, 17 * 60)),
                       Number(kPriority, kCevtI2, task.priority), Number(kComplete, kCevtBool, task.complete)});
  return records;
}

// Message 1 is the newest: each later one is a day older but 17 minutes later in the day. For i =
// 11 that is eleven days back at 8:00 plus 187 minutes, 2004-05-21 11:07. The size is made up from
// i and not measured from the body, and the flags run through 0 to 3.
Records Messages() {
  const char* const senders[] = {"jordan@contoso.example", "sam.becker@fabrikam.example", "news@litware.example"};
  Records records;
  for (int i = 0; i < 12; ++i) {
    const std::string body = fmt::format("Hello,\r\nthis is message {} of the demo mailbox.\r\n", i + 1);
    std::vector<PropertyValue> record = {Text(kFrom, senders[i % 3]),
                                         Text(kSubject, fmt::format("Message {}", i + 1)),
                                         Time(kReceived, DemoTime(-i, 8 * 60 + i * 17)),
                                         Number(kSize, kCevtUi4, 1024 + i * 311),
                                         Number(kFlags, kCevtUi2, i % 4),
                                         Text(kBody, body)};
    // Messages 1, 6 and 11 get an attachment, of 200, 205 and 210 bytes.
    if (i % 5 == 0) record.push_back(Bytes(kAttachment, 200 + i));
    records.push_back(std::move(record));
  }
  return records;
}

// One record with a property of every type (and the edges the browser
// shows: a long that does not fit 16 bits, a false boolean, a null text,
// an absent property, a 70-byte blob, an unknown type), and one whose
// properties come in another order and number.
Records EveryType() {
  PropertyValue real = Number(5, kCevtR8, 0);
  // Number fills integer members only, so the double is put in afterwards.
  real.dblVal = 3.14159;
  return {{Number(1, kCevtI2, -1234), Number(2, kCevtI4, 1234567), real, Number(4, kCevtBool, 0),
           Number(5, kCevtUi2, 65535), Number(6, kCevtUi4, 4000000000u), Text(7, "Text value"),
           Time(8, DemoTime(0, 10 * 60 + 30)), Bytes(9, 70), Text(10, std::nullopt), Absent(11, kCevtI4),
           Number(12, 0x0099, 0)},
          {Text(7, "Second record"), Number(2, kCevtI4, -5), Number(4, kCevtBool, 1)}};
}

struct DemoDatabase {
  const char* name;
  uint32_t type;
  // Called when the database is added, without a null check, so a row must name a function even
  // when it has no records.
  Records (*records)();
  uint16_t sortProperty;  // 0: none
  // Must be the type the records give that property, because the identifier is made from number
  // and type together.
  uint16_t sortType;
};

Records NoRecords() { return {}; }

const DemoDatabase kDatabases[] = {
    {"Contacts Database", 0x4001, Contacts, kName, kCevtLpwstr},
    {"Appointments Database", 0x4002, Appointments, kStart, kCevtFiletime},
    {"Tasks Database", 0x4003, Tasks, kDue, kCevtFiletime},
    {"pmailMsgs", 0x4004, Messages, kReceived, kCevtFiletime},
    {"\\Property Types", 0x10, EveryType, 0, 0},
    {"\\Empty Database", 0x11, NoRecords, 0, 0},
};

// Reads the last error at once, so call it straight after the failed call, before anything else
// can replace the code. It returns false so that callers can return its result directly.
bool Fail(std::string* error, const std::string& what) {
  *error = fmt::format("{}: {}", what, ErrorCodeText(LastErrorCode()));
  return false;
}

}  // namespace

// Rows added before a failure stay in the store. A second run adds the whole list again under new
// handles, since nothing compares a row with those already there.
bool DemoStores::AddNotifications(const NotificationStore& store, std::string* error) {
  for (const DemoNotification& demo : kNotifications) {
    uint32_t handle = 0;
    if (!store.Add(MakeNotification(demo), &handle)) return Fail(error, store.Path());
  }
  return true;
}

bool DemoStores::AddDatabases(const DatabaseStore& store, std::string* error) {
  for (int i = 0; const DemoDatabase& demo : kDatabases) {
    DatabaseInfo info;
    info.strName = demo.name;
    info.dwType = demo.type;
    // Gives each database its own date, going back a day at a time from the demo day: the first is
    // changed on 2004-05-31 at 18:00, the sixth on 2004-05-26. i is raised here and nowhere else.
    info.ftLastModified = DemoTime(-(++i), 18 * 60);
    if (demo.sortProperty) info.sortOrders.push_back({MakePropertyId(demo.sortProperty, demo.sortType), 0});
    ObjectId oid = 0;
    if (!store.Add(info, demo.records(), &oid)) return Fail(error, store.Path());
  }
  return true;
}

}  // namespace platform::host
