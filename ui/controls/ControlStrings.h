#pragma once

#include <cstdint>

// String-table numbers of the texts the interface controls show.
enum ControlStringId : uint32_t {
  kStrSecond = 106,
  kStrSeconds = 107,
  kStrMinute = 108,
  kStrMinutes = 109,
  kStrHour = 110,
  kStrHours = 111,
  kStrTimeLeft = 112,    // "%s left"
  kStrTimePassed = 113,  // "%s passed"
  kStrTimeTotal = 114,   // "%s total"
  kStrDay = 115,
  kStrDays = 116,
  kStrMapNotAvailable = 35000,  // "Not available..."
  kStrMapAnalyzing = 35001,     // "Analyzing the file system..."
};
