/*
 * Lists a device's notification queue, shows its duplicates or deletes chosen entries. Each run
 * reads the queue once, and all commands work on that snapshot, with the duplicate flags matching
 * the rows by index. Deletion resolves every named handle first and asks for confirmation next, so
 * a wrong handle leaves the queue untouched. Once deleting has begun, a failure is reported and
 * the remaining entries are still tried.
 */
#include "cli/NotificationCommands.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>

#include "app/Cfg.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "cli/ProgressLine.h"
#include "platform/LastError.h"
#include "tools/notifyq/CNotifyQueue.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

// In the order of NOTIFICATIONROW::columns, which is read with the same index. The names serve as
// JSON keys and as labels of the text form, so a change of order would mislabel both.
constexpr const char* kColumnKeys[NOTIFICATIONROW::kColumns] = {
    "application", "when", "type", "vibrate", "flashLed", "playSound", "showDialog"};

// Only the column texts go into the search for duplicates; handle and size are left out of the
// comparison.
std::vector<NOTIFICATIONROW::Texts> Texts(const std::vector<NOTIFICATIONROW>& rows) {
  std::vector<NOTIFICATIONROW::Texts> texts;
  for (const NOTIFICATIONROW& row : rows) texts.push_back(row.columns);
  return texts;
}

void Print(const std::vector<NOTIFICATIONROW>& rows, bool bJson) {
  if (bJson) {
    ordered_json list = ordered_json::array();
    for (const NOTIFICATIONROW& row : rows) {
      ordered_json entry = {{"handle", row.hNotification}, {"size", row.dwSize}};
      for (size_t c = 0; c < NOTIFICATIONROW::kColumns; ++c) entry[kColumnKeys[c]] = row.columns[c];
      list.push_back(entry);
    }
    WriteJson(ordered_json{{"notifications", list}});
    return;
  }
  for (const NOTIFICATIONROW& row : rows) {
    std::cout << fmt::format("0x{:08x}  {:>5} bytes  {}\n", row.hNotification, row.dwSize, row.columns[0]);
    for (size_t c = 1; c < NOTIFICATIONROW::kColumns; ++c)
      std::cout << fmt::format("    {:<11} {}\n", kColumnKeys[c], row.columns[c]);
  }
}

// "0x1f" or "31".
[[nodiscard]] bool ParseHandle(const std::string& text, uint32_t* handle) {
  try {
    // stoul stops at the first character it cannot use, so used shows whether all the text was a
    // number: "31x" gives 2 of 3 and is refused. Base 0 reads the prefix, so "0x1f" is 31 and
    // "010" is octal 8.
    size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 0);
    // unsigned long may have 64 bits, and the cast below would cut a larger value down to some
    // other handle.
    if (used != text.size() || value > UINT32_MAX) return false;
    *handle = static_cast<uint32_t>(value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

NotificationCommands::NotificationCommands(CLI::App& app) {
  m_notifications = app.add_subcommand("notifications", "the device's notification queue");
  // Exactly one subcommand must be given, which lets Run treat whatever is neither list nor
  // duplicates as delete.
  m_notifications->require_subcommand(1);
  m_list = m_notifications->add_subcommand("list", "list the notifications as the queue page does");
  m_list->add_flag("--json", m_bJson, "print JSON");
  m_duplicates = m_notifications->add_subcommand("duplicates", "list the duplicate registrations");
  m_duplicates->add_flag("--json", m_bJson, "print JSON");
  m_delete = m_notifications->add_subcommand("delete", "delete notifications by handle, or every duplicate");
  m_confirm.AddTo(m_delete, "HANDLE", "handle of a listed notification (0x1f or 31)", "--duplicates",
                  "every duplicate registration");
}

bool NotificationCommands::Parsed() const { return m_notifications->parsed(); }

int NotificationCommands::Run(const std::string& device) {
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  std::vector<NOTIFICATIONROW> rows;
  if (CNotifyQueue::Enumerate(g_Cfg.notificationQueue, &rows, {}) < 0) {
    std::cerr << "klemmick-cli: the notification queue cannot be read: "
              << platform::ErrorCodeText(platform::LastErrorCode()) << "\n";
    return kExitError;
  }
  const std::vector<bool> duplicate = CNotifyQueue::FindDuplicates(Texts(rows));
  if (m_list->parsed()) {
    Print(rows, m_bJson);
    return kExitOk;
  }
  std::vector<NOTIFICATIONROW> chosen;
  // The listing and the bulk deletion choose by the same flags, so "duplicates" shows what "delete
  // --duplicates" would take from the same queue.
  if (m_duplicates->parsed() || m_confirm.Bulk()) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (duplicate[i]) chosen.push_back(rows[i]);
  }
  if (m_duplicates->parsed()) {
    Print(chosen, m_bJson);
    return kExitOk;
  }
  // A set, so that a handle named twice, even as "0x1f" and "31", counts once.
  std::set<uint32_t> named;
  for (const std::string& text : m_confirm.Items()) {
    uint32_t handle = 0;
    if (!ParseHandle(text, &handle)) {
      std::cerr << "klemmick-cli: \"" << text << "\" is not a handle; nothing was deleted\n";
      return kExitError;
    }
    named.insert(handle);
  }
  // erase returns 1 only the first time a handle is met, so a row is chosen once and in list
  // order. Handles still in the set afterwards match no row, and the smallest of them is named in
  // the error.
  for (const NOTIFICATIONROW& row : rows)
    if (named.erase(row.hNotification)) chosen.push_back(row);
  if (!named.empty()) {
    std::cerr << fmt::format("klemmick-cli: no notification with handle 0x{:x} is listed; nothing was deleted\n",
                             *named.begin());
    return kExitError;
  }
  int nExit = kExitOk;
  const std::string what = fmt::format("{} notification{}", chosen.size(), chosen.size() == 1 ? "" : "s");
  // When the deletion does not go ahead, nExit holds the exit code that Confirmed chose.
  if (!m_confirm.Confirmed(what, chosen.size(), &nExit)) return nExit;
  int32_t nDeleted = 0;
  uint64_t qwReclaimed = 0;
  ProgressLine progress;
  for (size_t k = 0; k < chosen.size(); ++k) {
    const NOTIFICATIONROW& row = chosen[k];
    progress.Show("Deleting notifications", k + 1, chosen.size());
    if (!CNotifyQueue::Delete(row.hNotification)) {
      // Takes the progress line away first, so that the error does not run into it.
      progress.Clear();
      std::cerr << fmt::format("klemmick-cli: could not delete notification 0x{:x}: {}\n", row.hNotification,
                               platform::ErrorCodeText(platform::LastErrorCode()));
      continue;
    }
    ++nDeleted;
    // Reached only after a successful deletion, so the reclaimed bytes leave out failed entries.
    qwReclaimed += row.dwSize;
  }
  progress.Clear();
  // Counted from the flags of the snapshot, so the report gives the duplicates found before the
  // deletion, not those left after it.
  const int32_t nDuplicates = static_cast<int32_t>(std::count(duplicate.begin(), duplicate.end(), true));
  for (const auto& [label, value] :
       CNotifyQueue::ReportRows(static_cast<int32_t>(rows.size()), nDuplicates, nDeleted, qwReclaimed))
    std::cout << fmt::format("{:<32} {}\n", label, value);
  // With 3 chosen and 2 deleted, the run ends with kExitErrorRows.
  return nDeleted == static_cast<int32_t>(chosen.size()) ? kExitOk : kExitErrorRows;
}

}  // namespace cli
