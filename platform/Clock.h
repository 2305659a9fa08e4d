#pragma once

#include <cstdint>

#include "platform/FileSystem.h"

// Time on the device.
namespace platform {

struct SystemTime {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;      // 1..12
  uint16_t wDayOfWeek = 0;  // 0 = Sunday
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

class Clock {
 public:
  static SystemTime LocalTime();
  static SystemTime UtcTime();
  // Milliseconds since the program started, wrapping at 2^32.
  static uint32_t TickCount();
  // The same count from a clock that may lag it by a few milliseconds and
  // costs a fraction of it to read, for callers that ask at every item.
  static uint32_t CoarseTickCount();
  [[nodiscard]] static bool FileTimeToSystemTime(FileTime time, SystemTime* out);
  [[nodiscard]] static bool SystemTimeToFileTime(const SystemTime& time, FileTime* out);
  static FileTime FileTimeToLocal(FileTime utc);
};

}  // namespace platform
