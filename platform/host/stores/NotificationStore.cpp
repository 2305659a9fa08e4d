/*
 * Keeps a queue of notifications in one SQLite table and answers reads from a copy of that table
 * in memory. The public methods that touch the store take the mutex first, because they share one
 * connection, the copy and the handle last read. Reads go through Queue, which asks Connection
 * whether the file is still the one it knows and loads the copy again if not. Writes drop the
 * copy, run one statement and take a new stamp of the file. Failures return false with the last
 * error set.
 */
#include "platform/host/stores/NotificationStore.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <string_view>

#include <fmt/format.h>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Text.h"

namespace platform::host {

namespace {

// AUTOINCREMENT keeps the handle of a deleted row from being given out again, and the CHECK keeps
// handles nonzero and within 32 bits. STRICT makes SQLite refuse a value that does not fit its
// column's type. trigger_type and action_flags decide whether their part exists; the other columns
// of a part do not.
const StoreFormat kFormat = {
    0x4B4C4E51,  // "KLNQ"
    1,
    "CREATE TABLE notification ("
    "  handle INTEGER PRIMARY KEY AUTOINCREMENT CHECK (handle BETWEEN 1 AND 4294967295),"
    "  status INTEGER NOT NULL DEFAULT 0,"
    "  trigger_type INTEGER,"  // NULL: no trigger
    "  trigger_event INTEGER,"
    "  application TEXT,"
    "  arguments TEXT,"
    "  start_time TEXT,"  // "YYYY-MM-DD hh:mm:ss", local time
    "  end_time TEXT,"
    "  action_flags INTEGER,"  // NULL: no user notification
    "  dialog_title TEXT,"
    "  dialog_text TEXT,"
    "  sound TEXT,"
    "  max_sound INTEGER"
    ") STRICT;",
};

// The device's layout: a header of four 32-bit fields (handle, status and
// the pointers to the two parts), the trigger (size, type, event, two text
// pointers, two 16-byte system times) and the user notification (flags,
// three text pointers, maximum sound length, reserved word).
constexpr uint32_t kHeaderBytes = 16;
// Three 32-bit fields, two 32-bit pointers and two times: 12 + 8 + 32.
constexpr uint32_t kTriggerBytes = 52;
// Six 32-bit fields: 6 * 4.
constexpr uint32_t kUserNotificationBytes = 24;
constexpr uint32_t kUtf16UnitBytes = 2;

// A '0' stands for any digit; the other characters stand for themselves.
constexpr std::string_view kTimePattern = "0000-00-00 00:00:00";

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

// Counts the terminating null too: "Notes" takes (5 + 1) * 2 = 12 bytes and an empty text 2, but a
// null text none.
uint64_t TextBytes(const std::optional<std::string>& text) {
  return text ? (Utf16Length(*text) + 1) * kUtf16UnitBytes : 0;
}

// Leaves out the weekday, which is not stored and so cannot make a time count as set.
bool IsZero(const SystemTime& t) {
  return t.wYear == 0 && t.wMonth == 0 && t.wDay == 0 && t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0;
}

// An all-zero time is stored as NULL, which ParseTime turns back into zeros.
[[nodiscard]] std::optional<std::string> TimeText(const SystemTime& t) {
  if (IsZero(t)) return std::nullopt;
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                     t.wSecond);
}

// Reads a stored time; a missing one is no time. false for any other form.
[[nodiscard]] bool ParseTime(const std::optional<std::string>& text, SystemTime* out) {
  *out = SystemTime();
  if (!text) return true;
  // The length has to match before the loop and the substr calls below use fixed positions.
  if (text->size() != kTimePattern.size()) return false;
  for (size_t i = 0; i < kTimePattern.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>((*text)[i]));
    if (kTimePattern[i] == '0' ? !digit : (*text)[i] != kTimePattern[i]) return false;
  }
  const auto field = [&](size_t at, size_t width) {
    // Only digits are left at these places, at most four of them, so stoi cannot throw and the
    // value fits 16 bits.
    return static_cast<uint16_t>(std::stoi(text->substr(at, width)));
  };
  SystemTime t;
  t.wYear = field(0, 4);
  t.wMonth = field(5, 2);
  t.wDay = field(8, 2);
  t.wHour = field(11, 2);
  t.wMinute = field(14, 2);
  t.wSecond = field(17, 2);
  // Zero month and day pass. A date that is in range but not in the calendar, such as 2004-02-31,
  // passes too, only without a weekday.
  if (t.wMonth > 12 || t.wDay > 31 || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59) return false;
  using namespace std::chrono;
  const year_month_day date{year(t.wYear), month(t.wMonth), day(t.wDay)};
  // Counts from Sunday as 0, so 2004-06-03, a Thursday, gives 4.
  if (date.ok()) t.wDayOfWeek = static_cast<uint16_t>(weekday(sys_days(date)).c_encoding());
  *out = t;
  return true;
}

// Fills info from a row of the notification table, its columns in their
// order; false (kErrorFileCorrupt) for
// a value the store cannot hold.
[[nodiscard]] bool ReadRow(const SqliteStatement& row, NotificationInfo* info) {
  int64_t handle = 0, status = 0;
  std::optional<int64_t> type, event, flags, maxSound;
  std::optional<std::string> start, end;
  NotificationTrigger trigger;
  UserNotification user;
  // The column numbers follow the SELECT in Queue; change both together. The upper bounds let the
  // casts to uint32_t below lose nothing.
  if (!row.Int(0, 1, UINT32_MAX, &handle) || !row.Int(1, 0, UINT32_MAX, &status) ||
      !row.OptionalInt(2, 0, UINT32_MAX, &type) || !row.OptionalInt(3, 0, UINT32_MAX, &event) ||
      !row.OptionalText(4, &trigger.strApplication) || !row.OptionalText(5, &trigger.strArguments) ||
      !row.OptionalText(6, &start) || !row.OptionalText(7, &end) || !row.OptionalInt(8, 0, UINT32_MAX, &flags) ||
      !row.OptionalText(9, &user.strDialogTitle) || !row.OptionalText(10, &user.strDialogText) ||
      !row.OptionalText(11, &user.strSound) || !row.OptionalInt(12, 0, UINT32_MAX, &maxSound))
    return false;
  if (!ParseTime(start, &trigger.stStartTime) || !ParseTime(end, &trigger.stEndTime)) return Fail(kErrorFileCorrupt);
  *info = NotificationInfo();
  info->hNotification = static_cast<uint32_t>(handle);
  info->dwStatus = static_cast<uint32_t>(status);
  // Tests for NULL, not for zero: a stored 0 still makes a trigger, and likewise a user
  // notification below.
  if (type) {
    trigger.dwType = static_cast<uint32_t>(*type);
    trigger.dwEvent = static_cast<uint32_t>(event.value_or(0));
    info->trigger = std::move(trigger);
  }
  if (flags) {
    user.dwActionFlags = static_cast<uint32_t>(*flags);
    user.nMaxSound = static_cast<uint32_t>(maxSound.value_or(0));
    info->userNotification = std::move(user);
  }
  return true;
}

// A store that is not there holds no notification of any handle.
[[nodiscard]] bool FailForHandle() {
  // Other errors keep their code, so that a store that cannot be read is not taken for an unknown
  // handle.
  const uint32_t error = LastErrorCode();
  return Fail(error == kErrorFileNotFound || error == kErrorNoMoreItems ? kErrorInvalidHandle : error);
}

}  // namespace

// Returns the shared connection if it is open with enough access and the file is unchanged;
// otherwise it opens the file again. The copy goes first, since it came from the old state of the
// file.
SqliteStore* NotificationStore::Connection(SqliteStore::Access access, bool create) const {
  if (m_store.IsOpen() && access <= m_access && m_store.Unchanged()) return &m_store;
  m_queue.reset();
  // An open connection does not lose access here: a read that finds the file changed after a write
  // opens it for writing again.
  const SqliteStore::Access wanted = std::max(access, m_store.IsOpen() ? m_access : access);
  const bool opened = create ? m_store.OpenOrCreate(m_path, kFormat) : m_store.Open(m_path, wanted, kFormat);
  if (!opened) return nullptr;
  m_access = create ? SqliteStore::kWrite : wanted;
  return &m_store;
}

// Null means failure; a missing file is an empty queue. The pointer holds only until m_queue is
// next reset, so use it under the lock.
const std::vector<NotificationStore::Entry>* NotificationStore::Queue() const {
  static const std::vector<Entry> kEmpty;
  const SqliteStore* store = Connection(SqliteStore::kRead, false);
  if (!store) return LastErrorCode() == kErrorFileNotFound ? &kEmpty : nullptr;
  // Connection has already dropped a copy that no longer fits the file, so one still here is
  // current.
  if (m_queue) return &*m_queue;
  SqliteStatement select(*store,
                         "SELECT handle, status, trigger_type, trigger_event, application, arguments, start_time,"
                         " end_time, action_flags, dialog_title, dialog_text, sound, max_sound"
                         " FROM notification ORDER BY handle");
  std::vector<Entry> queue;
  int64_t handle = 0;
  while (select.Step()) {
    // A row without a usable handle could not be listed, so it fails the whole load.
    if (!select.Int(0, 1, UINT32_MAX, &handle)) return nullptr;
    Entry& entry = queue.emplace_back();
    entry.handle = static_cast<uint32_t>(handle);
    // Any other unsound row stays in the queue without info: Handles lists it, and Find reports
    // kErrorFileCorrupt for it alone.
    if (NotificationInfo info; ReadRow(select, &info)) entry.info = std::move(info);
  }
  // Step returns false at the end and on failure alike; only this code marks the end.
  if (LastErrorCode() != kErrorNoMoreItems) return nullptr;
  return &m_queue.emplace(std::move(queue));
}

bool NotificationStore::Handles(std::vector<uint32_t>* handles) const {
  const std::lock_guard lock(m_mutex);
  m_justRead.reset();
  handles->clear();
  const std::vector<Entry>* queue = Queue();
  if (!queue) return false;
  for (const Entry& entry : *queue) handles->push_back(entry.handle);
  return true;
}

bool NotificationStore::Read(uint32_t handle, NotificationInfo* info) const {
  const std::lock_guard lock(m_mutex);
  // A second read in a row of the same handle uses the copy without checking the file, so both
  // give the same record. Three reads of handle 7 check the file, use the copy, then check again.
  const bool again = m_justRead == handle && m_queue;
  m_justRead.reset();
  if (!Find(again ? &*m_queue : Queue(), handle, info)) return false;
  if (!again) m_justRead = handle;
  return true;
}

// The binary search relies on the ORDER BY handle in Queue. With a null queue the error that Queue
// left stands.
bool NotificationStore::Find(const std::vector<Entry>* queue, uint32_t handle, NotificationInfo* info) {
  if (!queue) return false;
  const auto found = std::lower_bound(queue->begin(), queue->end(), handle,
                                      [](const Entry& entry, uint32_t h) { return entry.handle < h; });
  if (found == queue->end() || found->handle != handle) return Fail(kErrorInvalidHandle);
  if (!found->info) return Fail(kErrorFileCorrupt);
  *info = *found->info;
  return true;
}

bool NotificationStore::Clear(uint32_t handle) const {
  const std::lock_guard lock(m_mutex);
  m_justRead.reset();
  SqliteStore* store = Connection(SqliteStore::kWrite, false);
  if (!store) return FailForHandle();
  // Only a notification that reads soundly is removed.
  NotificationInfo info;
  // Queue may open the file again, but it keeps write access and the same object, so store stays
  // valid.
  if (!Find(Queue(), handle, &info)) return false;
  m_queue.reset();
  SqliteStatement remove(*store, "DELETE FROM notification WHERE handle = ?1");
  remove.BindInt(1, handle);
  // Restamp makes the changed file the known one; without it the next call would take this write
  // for someone else's.
  if (!remove.Run() || !store->Restamp()) return false;
  // No row is deleted if it went away after the queue was loaded.
  return store->Changes() == 1 || Fail(kErrorInvalidHandle);
}

bool NotificationStore::Add(const NotificationInfo& info, uint32_t* handle) const {
  const std::lock_guard lock(m_mutex);
  m_justRead.reset();
  SqliteStore* store = Connection(SqliteStore::kWrite, true);
  if (!store) return false;
  m_queue.reset();
  SqliteStatement insert(*store,
                         "INSERT INTO notification (status, trigger_type, trigger_event, application, arguments,"
                         " start_time, end_time, action_flags, dialog_title, dialog_text, sound, max_sound)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  // Parameters that are never bound are NULL in SQLite, so a missing part leaves its columns NULL.
  // The handle in info is not used.
  insert.BindInt(1, info.dwStatus);
  if (const auto& trigger = info.trigger) {
    insert.BindInt(2, trigger->dwType);
    insert.BindInt(3, trigger->dwEvent);
    insert.BindOptionalText(4, trigger->strApplication);
    insert.BindOptionalText(5, trigger->strArguments);
    insert.BindOptionalText(6, TimeText(trigger->stStartTime));
    insert.BindOptionalText(7, TimeText(trigger->stEndTime));
  }
  if (const auto& user = info.userNotification) {
    insert.BindInt(8, user->dwActionFlags);
    insert.BindOptionalText(9, user->strDialogTitle);
    insert.BindOptionalText(10, user->strDialogText);
    insert.BindOptionalText(11, user->strSound);
    insert.BindInt(12, user->nMaxSound);
  }
  if (!insert.Run() || !store->Restamp()) return false;
  *handle = static_cast<uint32_t>(store->LastInsertRowId());
  return true;
}

void NotificationStore::DropCaches() const {
  const std::lock_guard lock(m_mutex);
  m_justRead.reset();
  m_queue.reset();
  m_store.Close();
}

// The demo's dentist alarm takes 16 + (52 + 40 + 20) + (24 + 16 + 38 + 40) = 246 bytes.
uint32_t NotificationStore::SizeOf(const NotificationInfo& info) {
  uint64_t bytes = kHeaderBytes;
  if (const auto& trigger = info.trigger)
    bytes += kTriggerBytes + TextBytes(trigger->strApplication) + TextBytes(trigger->strArguments);
  if (const auto& user = info.userNotification)
    bytes += kUserNotificationBytes + TextBytes(user->strDialogTitle) + TextBytes(user->strDialogText) +
             TextBytes(user->strSound);
  // The sum is kept in 64 bits so that huge texts stop at the largest 32-bit value instead of
  // wrapping to a small one.
  return static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
}

}  // namespace platform::host
