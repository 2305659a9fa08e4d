/*
 * Turns the device's notification queue into rows of display text, marks repeated rows, clears
 * single notifications and words the report. Enumerate drives a scan: it asks for the count, then
 * for the handles, then takes each handle through ReadNotification, FindType, IsListed and
 * MakeRow; a handle that fails one of the first three gives no row. MakeRow writes the
 * notification's details to the log as it builds the row. No state is kept between calls, so
 * FindDuplicates needs just the texts of the rows and Delete just a handle.
 */
#include "tools/notifyq/CNotifyQueue.h"

#include <optional>
#include <string>
#include <unordered_set>

#include "app/AppLog.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "platform/LastError.h"
#include "platform/Notifications.h"
#include "platform/Text.h"
#include "resources/StringIds.h"

using platform::NotificationInfo;
using platform::NotificationTrigger;
using platform::UserNotification;

namespace {

constexpr const char* kPeriodSeparator = " - ";
constexpr const char* kNotAvailableName = "N/A";

// Trigger types as the log names them, with their row image.
struct TriggerType {
  uint32_t dwType;
  const char* pchName;
  int nImage;
};
// FindType hands out pointers into this table, which lives as long as the program. A trigger type
// without a line here never becomes a row.
constexpr TriggerType kTriggerTypes[] = {
    {platform::kCntEvent, "CNT_EVENT", 4},
    {platform::kCntTime, "CNT_TIME", 1},
    {platform::kCntPeriod, "CNT_PERIOD", 3},
    {platform::kCntClassicTime, "CNT_CLASSICTIME", 2},
};

// EventName indexes this by event number minus one, so the names must stay in event order: event 1
// takes the first name and event 13 the last.
constexpr const char* kEventNames[] = {
    "NOTIFICATION_EVENT_TIME_CHANGE",    "NOTIFICATION_EVENT_SYNC_END",     "NOTIFICATION_EVENT_ON_AC_POWER",
    "NOTIFICATION_EVENT_OFF_AC_POWER",   "NOTIFICATION_EVENT_NET_CONNECT",  "NOTIFICATION_EVENT_NET_DISCONNECT",
    "NOTIFICATION_EVENT_DEVICE_CHANGE",  "NOTIFICATION_EVENT_IR_DISCOVERED", "NOTIFICATION_EVENT_RS232_DETECTED",
    "NOTIFICATION_EVENT_RESTORE_END",    "NOTIFICATION_EVENT_WAKEUP",       "NOTIFICATION_EVENT_TZ_CHANGE",
    "NOTIFICATION_EVENT_MACHINE_NAME_CHANGE",
};
// This event has a name for the log but an empty description, so EventDescription must answer it
// before it works out a string number.
constexpr uint32_t kEventWithoutText = platform::kNotificationEventMachineNameChange;

const TriggerType* FindType(uint32_t dwType) {
  for (const TriggerType& type : kTriggerTypes)
    if (type.dwType == dwType) return &type;
  return nullptr;
}

// Any nonzero setting switches its type on. A type outside the four stays unlisted whatever the
// settings say.
bool IsListed(const NotificationQueueSettings& s, uint32_t dwType) {
  switch (dwType) {
    case platform::kCntEvent: return s.dwEvent != 0;
    case platform::kCntTime: return s.dwTime != 0;
    case platform::kCntPeriod: return s.dwPeriod != 0;
    case platform::kCntClassicTime: return s.dwClassicTime != 0;
    default: return false;
  }
}

// Guards the index in EventName: event 0 would wrap round to a huge unsigned index, and 14 would
// read beyond the thirteen names.
bool IsKnownEvent(uint32_t dwEvent) { return dwEvent >= 1 && dwEvent <= std::size(kEventNames); }

std::string EventName(uint32_t dwEvent) {
  return IsKnownEvent(dwEvent) ? kEventNames[dwEvent - 1] : kNotAvailableName;
}

std::string EventDescription(uint32_t dwEvent) {
  if (!IsKnownEvent(dwEvent)) return LoadStringText(kStrNotAvailable);
  if (dwEvent == kEventWithoutText) return "";
  // The texts of the events follow in event order.
  return LoadStringText(kStrEventTimeChange + (dwEvent - platform::kNotificationEventTimeChange));
}

// The texts of the trigger types follow in type order.
std::string TypeDescription(const TriggerType& type) {
  // The sum holds only while the platform numbers its trigger types without gaps from kCntEvent.
  // The type comes from kTriggerTypes, so an unknown number does not get here.
  return LoadStringText(kStrTriggerEvent + (type.dwType - platform::kCntEvent));
}

std::string TimeText(const platform::SystemTime& time) {
  std::string text;
  CSystem::GetDateText(time, false, &text, false);
  return text;
}

std::string YesNo(bool b) { return LoadStringText(b ? kStrYesText : kStrNoText); }

// The log gets fixed English words, while YesNo takes the words for the list from the string
// table. A flag mask passed to either counts as true when it is nonzero.
const char* LogYesNo(bool b) { return b ? "YES" : "NO"; }

// Makes an absent text and an empty one look alike, so callers need not tell them apart.
std::string Stored(const std::optional<std::string>& text) { return text.value_or(""); }

// The three texts of the user notification: "N/A" where none is stored.
std::string OrNotAvailable(const std::optional<std::string>& text) {
  return text ? *text : LoadStringText(kStrNotAvailable);
}

// Takes the two times as finished text, so that MakeRow formats them once for both the log and the
// row. For an event trigger they hold "N/A" and are not logged.
void LogNotification(const TriggerType& type, const NotificationTrigger& trigger, const std::string& start,
                     const std::string& end, const std::optional<UserNotification>& user) {
  LogNotice("    Type: %s (%s)", type.pchName, TypeDescription(type));
  if (type.dwType == platform::kCntEvent) {
    LogNotice("    Event: %s (%s)", EventName(trigger.dwEvent), EventDescription(trigger.dwEvent));
  } else {
    LogNotice("    Start time: %s", start);
  }
  if (type.dwType == platform::kCntPeriod) LogNotice("    End time: %s", end);
  LogNotice("    Execute: %s", Stored(trigger.strApplication));
  LogNotice("    Arguments: %s", Stored(trigger.strArguments));
  // The remaining lines all come from the action flags, which exist only with a user notification.
  if (!user) return;
  const uint32_t flags = user->dwActionFlags;
  LogNotice("    Flash Led: %s", LogYesNo(flags & platform::kPuiLed));
  LogNotice("    Vibrate: %s", LogYesNo(flags & platform::kPuiVibrate));
  // The repeat flag is reported only together with a sound; alone it leaves no trace in the log.
  if (flags & platform::kPuiSound) {
    LogNotice("    Play sound: YES (File='%s', Repeat: '%s')", OrNotAvailable(user->strSound),
              LogYesNo(flags & platform::kPuiRepeat));
  } else {
    LogNotice("    Play sound: NO");
  }
  if (flags & platform::kPuiDialog) {
    LogNotice("    Show dialog: YES (Title='%s', Text='%s')", OrNotAvailable(user->strDialogTitle),
              OrNotAvailable(user->strDialogText));
  } else {
    LogNotice("    Show dialog: NO");
  }
}

NOTIFICATIONROW MakeRow(const TriggerType& type, const NotificationInfo& info, uint32_t dwSize) {
  // The trigger must be present, since it is dereferenced without a test; ReadNotification turns
  // away notifications that lack one.
  const NotificationTrigger& trigger = *info.trigger;
  const bool bEvent = type.dwType == platform::kCntEvent;
  const std::string start = bEvent ? kNotAvailableName : TimeText(trigger.stStartTime);
  const std::string end = bEvent ? kNotAvailableName : TimeText(trigger.stEndTime);
  LogNotification(type, trigger, start, end, info.userNotification);

  NOTIFICATIONROW row;
  row.hNotification = info.hNotification;
  row.dwSize = dwSize;
  row.nImage = type.nImage;
  std::string& application = row.columns[NOTIFICATIONROW::kColApplication];
  application = Stored(trigger.strApplication);
  // A text that is not empty proves that the optional holds a value, so it can be dereferenced
  // here. Without arguments no trailing space is added.
  if (!Stored(trigger.strArguments).empty()) application += " " + *trigger.strArguments;
  std::string& when = row.columns[NOTIFICATIONROW::kColWhen];
  when = bEvent ? EventDescription(trigger.dwEvent) : start;
  // Only a period shows both ends, as start, separator and end; the other timed types show the
  // start alone.
  if (type.dwType == platform::kCntPeriod) when += kPeriodSeparator + end;
  row.columns[NOTIFICATIONROW::kColType] = TypeDescription(type);

  const std::optional<UserNotification>& user = info.userNotification;
  if (!user) {
    // Relies on the column order: the four columns from kColVibrate to the last are the ones that
    // depend on the user notification.
    for (size_t c = NOTIFICATIONROW::kColVibrate; c < NOTIFICATIONROW::kColumns; ++c)
      row.columns[c] = LoadStringText(kStrNotAvailable);
    return row;
  }
  const uint32_t flags = user->dwActionFlags;
  row.columns[NOTIFICATIONROW::kColVibrate] = YesNo(flags & platform::kPuiVibrate);
  row.columns[NOTIFICATIONROW::kColFlashLed] = YesNo(flags & platform::kPuiLed);
  std::string& sound = row.columns[NOTIFICATIONROW::kColPlaySound];
  sound = (flags & platform::kPuiSound)
              ? FormatText(LoadStringText(kStrPlaySoundYes), YesNo(true), OrNotAvailable(user->strSound))
              : YesNo(false);
  // A repeat flag without the sound flag adds nothing, so the cell then stays a plain "no".
  if ((flags & platform::kPuiSound) && (flags & platform::kPuiRepeat)) sound += LoadStringText(kStrPlaySoundRepeat);
  row.columns[NOTIFICATIONROW::kColShowDialog] =
      (flags & platform::kPuiDialog) ? FormatText(LoadStringText(kStrShowDialogYes), YesNo(true),
                                                  OrNotAvailable(user->strDialogTitle),
                                                  OrNotAvailable(user->strDialogText))
                                     : YesNo(false);
  return row;
}

// Reads one notification; false when it is skipped.
[[nodiscard]] bool ReadNotification(uint32_t handle, uint32_t* pdwSize, NotificationInfo* info) {
  *pdwSize = 0;
  // The error code is fetched right after the failing call, before another platform call can
  // replace it.
  if (!platform::Notifications::GetSize(handle, pdwSize)) {
    CSystem::ReportSystemError(platform::LastErrorCode());
    LogError("  Unable to get the data for handle 0x%x, skipping...", handle);
    return false;
  }
  LogNotice("  Handle: 0x%x, bytes needed = %d", handle, *pdwSize);
  // The size query can succeed and still answer zero; such a handle is passed over without asking
  // for its data.
  if (*pdwSize == 0) {
    LogError("  Skipping handle 0x%x, buffer size is invalid (%d bytes)", handle, 0);
    return false;
  }
  if (!platform::Notifications::Get(handle, info)) {
    CSystem::ReportSystemError(platform::LastErrorCode());
    LogError("  Unable to get the data for handle 0x%x, skipping...", handle);
    return false;
  }
  if (!info->trigger) {
    LogError("  CE_NOTIFICATION_TRIGGER is NULL for handle 0x%x", handle);
    return false;
  }
  return true;
}

}  // namespace

int32_t CNotifyQueue::Enumerate(const NotificationQueueSettings& settings, std::vector<NOTIFICATIONROW>* rows,
                                const StepCallback& step) {
  // Cleared before anything can fail, so a result of -1 leaves no rows from an earlier scan.
  rows->clear();
  uint32_t count = 0;
  // With no buffer and room for none, this call serves only to learn the count.
  if (!platform::Notifications::GetHandles(nullptr, 0, &count)) {
    CSystem::ReportSystemError(platform::LastErrorCode());
    LogError("  Unable to get the notification queue count, aborting...");
    return -1;
  }
  LogNotice("  %d notification%s found, allocating %d bytes to store them...", count, count == 1 ? "" : "s",
            count * sizeof(uint32_t));
  std::vector<uint32_t> handles(count);
  // The queue may have changed since it was counted: the second answer counts.
  if (count != 0 && !platform::Notifications::GetHandles(handles.data(), count, &count)) {
    CSystem::ReportSystemError(platform::LastErrorCode());
    LogError("  Unable to enumerate the notification queue count, aborting...");
    return -1;
  }
  // Cuts off slots the second call did not fill: if 5 were counted and 4 delivered, the fifth,
  // still zero, goes and the loop ends at 4.
  handles.resize(count);
  for (uint32_t k = 1; k <= count; ++k) {
    // Asked before the read, so skipped notifications advance the count too. A stop keeps the rows
    // read so far and returns their number, not -1.
    if (step && !step(k, count, *rows)) break;
    const uint32_t handle = handles[k - 1];
    uint32_t dwSize = 0;
    NotificationInfo info;
    if (!ReadNotification(handle, &dwSize, &info)) continue;
    const TriggerType* type = FindType(info.trigger->dwType);
    // Tested before MakeRow, so a type that is unknown or switched off leaves no detail lines in
    // the log.
    if (!type || !IsListed(settings, type->dwType)) continue;
    rows->push_back(MakeRow(*type, info, dwSize));
  }
  return static_cast<int32_t>(rows->size());
}

std::vector<bool> CNotifyQueue::FindDuplicates(const std::vector<NOTIFICATIONROW::Texts>& rows) {
  // Texts equal but for case fold to equal strings: a row repeats an
  // earlier one when the seven folded texts (each after its length) do.
  std::unordered_set<std::string> seen;
  std::vector<bool> duplicate(rows.size(), false);
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string key;
    for (const std::string& text : rows[i]) {
      const std::string folded = platform::FoldCase(text);
      // The lengths keep the borders between texts: "ab", "c" gives "2:ab1:c" and "a", "bc" gives
      // "1:a2:bc", where plain joining would make both "abc".
      key += std::to_string(folded.size()) + ':' + folded;
    }
    // The insertion reports false when the key was already there, so the first of three equal rows
    // stays unmarked and the other two are marked.
    duplicate[i] = !seen.insert(std::move(key)).second;
  }
  return duplicate;
}

// Clears the notification in the service only. Rows read earlier still carry the handle, and it is
// for the caller to drop them.
bool CNotifyQueue::Delete(uint32_t hNotification) {
  if (!platform::Notifications::Clear(hNotification)) {
    CSystem::ReportSystemError(platform::LastErrorCode());
    LogWarning("  Could not delete notification with handle 0x%x...", hNotification);
    return false;
  }
  LogNotice("  Notification with handle 0x%x successfully deleted...", hNotification);
  return true;
}

std::vector<std::pair<std::string, std::string>> CNotifyQueue::ReportRows(int32_t nListed, int32_t nDuplicates,
                                                                          int32_t nDeleted, uint64_t qwReclaimed) {
  // Only -1 means that there is no figure; 0 is printed as a number. The reclaimed bytes are
  // unsigned and have no such form.
  const auto count = [](int32_t n) { return n == -1 ? LoadStringText(kStrNotAvailable) : std::to_string(n); };
  return {{LoadStringText(kStrQueueRowScanned), count(nListed)},
          {LoadStringText(kStrQueueRowDuplicates), count(nDuplicates)},
          {LoadStringText(kStrQueueRowDeleted), count(nDeleted)},
          {LoadStringText(kStrQueueRowReclaimed), std::to_string(qwReclaimed) + LoadStringText(kStrSizeBytes)}};
}
