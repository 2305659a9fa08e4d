#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Clock.h"

// The notification service: what programs and the system registered to
// happen at a time, during a period or on a system event (a program to
// start, and the light, vibration, sound and dialog that go with it).
//
// Handles are never reused: a handle read before a notification was
// cleared names no other notification afterwards. Operations return false
// on failure and set the last error: kErrorInvalidHandle for a handle that
// names no notification, kErrorInsufficientBuffer for a handle buffer that
// is too small, kErrorFileCorrupt when the service's store is damaged (it
// is then left exactly as it is). A device without a store has no
// notifications.
namespace platform {

// Trigger types; the numbers are the device's.
enum NotificationType : uint32_t {
  kCntEvent = 1,        // on a system event
  kCntTime = 2,         // at a time
  kCntPeriod = 3,       // from a start time to an end time
  kCntClassicTime = 4,  // at a time, with a standard command line
};

// System events of kCntEvent triggers.
enum NotificationEvent : uint32_t {
  kNotificationEventNone = 0,
  kNotificationEventTimeChange = 1,
  kNotificationEventSyncEnd = 2,
  kNotificationEventOnAcPower = 3,
  kNotificationEventOffAcPower = 4,
  kNotificationEventNetConnect = 5,
  kNotificationEventNetDisconnect = 6,
  kNotificationEventDeviceChange = 7,
  kNotificationEventIrDiscovered = 8,
  kNotificationEventRs232Detected = 9,
  kNotificationEventRestoreEnd = 10,
  kNotificationEventWakeup = 11,
  kNotificationEventTzChange = 12,
  kNotificationEventMachineNameChange = 13,
};

// Action flags of a user notification.
enum NotificationAction : uint32_t {
  kPuiLed = 0x1,      // flash the LED
  kPuiVibrate = 0x2,
  kPuiDialog = 0x4,   // show the dialog
  kPuiSound = 0x8,    // play the sound
  kPuiRepeat = 0x10,  // repeat the sound
};

// When and what: a missing text is std::nullopt (the device's null
// pointer), unlike an empty one. A time of year 0 is no time.
struct NotificationTrigger {
  uint32_t dwType = 0;
  uint32_t dwEvent = 0;
  std::optional<std::string> strApplication;
  std::optional<std::string> strArguments;
  SystemTime stStartTime;
  SystemTime stEndTime;
};

// How the user is told.
struct UserNotification {
  uint32_t dwActionFlags = 0;
  std::optional<std::string> strDialogTitle;
  std::optional<std::string> strDialogText;
  std::optional<std::string> strSound;  // device path of the sound file
  uint32_t nMaxSound = 0;
};

// One registered notification. Either part may be missing.
struct NotificationInfo {
  uint32_t hNotification = 0;
  uint32_t dwStatus = 0;
  std::optional<NotificationTrigger> trigger;
  std::optional<UserNotification> userNotification;
};

class Notifications {
 public:
  // *count is the number of notifications; when capacity is at least that
  // number, handles receives them in the order they were registered.
  // capacity 0 only counts.
  [[nodiscard]] static bool GetHandles(uint32_t* handles, uint32_t capacity, uint32_t* count);
  // The bytes a notification takes in the service: its record and texts as
  // the device lays them out (32-bit fields, UTF-16 texts with their NUL;
  // all bits set for more).
  [[nodiscard]] static bool GetSize(uint32_t handle, uint32_t* bytes);
  [[nodiscard]] static bool Get(uint32_t handle, NotificationInfo* info);
  // Removes the notification for good.
  [[nodiscard]] static bool Clear(uint32_t handle);
};

}  // namespace platform
