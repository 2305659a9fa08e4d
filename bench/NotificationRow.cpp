// The notification queue of N notifications, one in ten a registration
// that repeats the one before it in another case: listed and searched for
// duplicates against the sqlite3 shell reading the whole table. The store
// is made by the program's own store (so that its schema is the program's)
// with one notification, the rest added by the sqlite3 shell.

#include <iostream>
#include <string>

#include <fmt/format.h>

#include "bench/StoreRows.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/stores/NotificationStore.h"

namespace {

namespace fs = std::filesystem;

// Notifications 2 to N of every trigger type; each tenth repeats the one
// before it with its application path in capitals.
constexpr const char* kFillSql =
    "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < {0}),"
    " m(i, k) AS (SELECT i, CASE WHEN i % 10 = 0 THEN i - 1 ELSE i END FROM n)"
    " INSERT INTO notification (trigger_type, trigger_event, application, arguments, start_time, end_time,"
    "  action_flags, dialog_title, dialog_text, sound, max_sound)"
    " SELECT 1 + k % 4, 1 + k % 13,"
    "  CASE WHEN i = k THEN '\\Program Files\\App' || k || '\\app.exe'"
    "   ELSE upper('\\Program Files\\App' || k || '\\app.exe') END,"
    "  'arg' || (k % 7),"
    "  printf('2005-%02d-%02d %02d:%02d:00', 1 + k % 12, 1 + k % 28, k % 24, k % 60),"
    "  printf('2005-%02d-%02d %02d:%02d:00', 1 + k % 12, 1 + k % 28, (k + 1) % 24, k % 60),"
    "  k % 32, 'Reminder ' || k, 'Text of reminder ' || k, '\\Windows\\Alarm' || (k % 5) || '.wav', 10"
    " FROM m";

bool MakeQueue(const std::string& path, size_t items) {
  platform::NotificationInfo first;
  first.trigger = platform::NotificationTrigger{platform::kCntEvent, platform::kNotificationEventWakeup,
                                                "\\Windows\\calnot.exe", "AppRunAtWakeup", {}, {}};
  uint32_t handle = 0;
  if (!platform::host::NotificationStore(path).Add(first, &handle) ||
      !RunQuietly({"sqlite3", path, fmt::format(kFillSql, items)})) {
    std::cerr << "store-bench: cannot make the notification queue " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

BenchRow NotificationRow() {
  return {"notification queue (N notifications)",
          [](size_t items, const fs::path& folder, std::vector<BenchCase>* cases) {
            const fs::path device = folder / "device";
            const std::string queue = (device / platform::host::DeviceFolder::kNotificationFile).string();
            if (!MakeBenchDevice(device) || !MakeQueue(queue, items)) return false;
            const BenchCommand peer = {"sqlite3", queue, "SELECT * FROM notification"};
            *cases = {
                {"notifications list", Cli(device, {"notifications", "list"}), {}, "sqlite3 SELECT *", peer, {}},
                {"notifications duplicates", Cli(device, {"notifications", "duplicates"}), {}, "sqlite3 SELECT *",
                 peer, {}},
            };
            return true;
          }};
}
