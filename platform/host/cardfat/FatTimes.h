#pragma once

#include <cstdint>

#include "platform/FileSystem.h"

// Directory entry dates and times. FAT keeps local time in 2-second steps
// (creation times add 10 ms units) from 1980 to 2107; the file times this
// driver hands out carry those local fields unchanged.
namespace platform::host::fat {

struct FatStamp {
  uint16_t date = 0;
  uint16_t time = 0;
  uint8_t tenths = 0;  // 10 ms units, 0..199
};

// 0 for an unset (zero) or impossible date.
FileTime StampToFileTime(const FatStamp& stamp);
// false when the time lies outside the years FAT can hold.
[[nodiscard]] bool FileTimeToStamp(FileTime time, FatStamp* stamp);
// The device's local time now.
FatStamp StampNow();

}  // namespace platform::host::fat
