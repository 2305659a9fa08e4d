#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Cfg.h"

// What one row of the notification list shows, and the notification it
// stands for.
struct NOTIFICATIONROW {
  enum Column { kColApplication, kColWhen, kColType, kColVibrate, kColFlashLed, kColPlaySound, kColShowDialog };
  static constexpr size_t kColumns = 7;
  using Texts = std::array<std::string, kColumns>;

  uint32_t hNotification = 0;
  uint32_t dwSize = 0;  // bytes the notification takes in the service
  int nImage = 0;       // the trigger type's row image
  Texts columns;
};

// Reads the device's notification queue into list rows, finds duplicate
// registrations and deletes notifications. Shared by the queue page and
// the headless front end.
class CNotifyQueue {
 public:
  // Told before notification k (from 1) of count is read, with the rows so
  // far; false stops the scan there.
  using StepCallback = std::function<bool(uint32_t k, uint32_t count, const std::vector<NOTIFICATIONROW>& rows)>;

  // Lists the notifications whose trigger types the settings switch on, in
  // the order the service gives them. The number of rows, or -1 when the
  // queue could not be read (the last error says why). step may be empty.
  static int32_t Enumerate(const NotificationQueueSettings& settings, std::vector<NOTIFICATIONROW>* rows,
                           const StepCallback& step);

  // The duplicate rule: a row is a duplicate when all seven texts equal
  // those of an earlier row, without regard to case. The first of a set of
  // equal rows is not a duplicate.
  static std::vector<bool> FindDuplicates(const std::vector<NOTIFICATIONROW::Texts>& rows);

  // Removes a notification from the service; the outcome goes to the log.
  [[nodiscard]] static bool Delete(uint32_t hNotification);

  // The report's rows as label and value; a count of -1 is "N/A".
  static std::vector<std::pair<std::string, std::string>> ReportRows(int32_t nListed, int32_t nDuplicates,
                                                                     int32_t nDeleted, uint64_t qwReclaimed);
};
