/*
 * Converts between packed FAT date and time fields and the platform's file times, with SystemTime
 * as the step in between. Both directions keep the fields as they are, without a time zone shift.
 */
#include "platform/host/cardfat/FatTimes.h"

#include "platform/Clock.h"

namespace platform::host::fat {

namespace {

constexpr uint16_t kBaseYear = 1980;
// The year has seven bits, so 127 is the largest offset.
constexpr uint16_t kLastYear = kBaseYear + 127;
constexpr uint16_t kTenthsPerSecond = 100;  // 10 ms units

FatStamp FromSystemTime(const SystemTime& t) {
  FatStamp stamp;
  stamp.date = static_cast<uint16_t>((t.wYear - kBaseYear) << 9 | t.wMonth << 5 | t.wDay);
  stamp.time = static_cast<uint16_t>(t.wHour << 11 | t.wMinute << 5 | t.wSecond / 2);
  // The time field drops the odd second, which is kept here: 37.45 s is stored as 18 and 145.
  stamp.tenths = static_cast<uint8_t>((t.wSecond % 2) * kTenthsPerSecond + t.wMilliseconds / 10);
  return stamp;
}

}  // namespace

FileTime StampToFileTime(const FatStamp& stamp) {
  if (stamp.date == 0) return 0;
  SystemTime t;
  t.wYear = static_cast<uint16_t>(kBaseYear + (stamp.date >> 9));
  t.wMonth = (stamp.date >> 5) & 0x0F;
  t.wDay = stamp.date & 0x1F;
  t.wHour = stamp.time >> 11;
  t.wMinute = (stamp.time >> 5) & 0x3F;
  // Values above 199 are ignored rather than carried into the seconds.
  const uint8_t tenths = stamp.tenths < 2 * kTenthsPerSecond ? stamp.tenths : 0;
  t.wSecond = static_cast<uint16_t>((stamp.time & 0x1F) * 2 + tenths / kTenthsPerSecond);
  t.wMilliseconds = static_cast<uint16_t>(tenths % kTenthsPerSecond * 10);
  FileTime out = 0;
  return Clock::SystemTimeToFileTime(t, &out) ? out : 0;
}

bool FileTimeToStamp(FileTime time, FatStamp* stamp) {
  SystemTime t;
  if (!Clock::FileTimeToSystemTime(time, &t) || t.wYear < kBaseYear || t.wYear > kLastYear) return false;
  *stamp = FromSystemTime(t);
  return true;
}

FatStamp StampNow() {
  SystemTime t = Clock::LocalTime();
  if (t.wYear < kBaseYear) t = SystemTime{kBaseYear, 1, 0, 1, 0, 0, 0, 0};
  // Clamps where FileTimeToStamp would fail, so a stamp always results; month, day and time stay.
  if (t.wYear > kLastYear) t.wYear = kLastYear;
  return FromSystemTime(t);
}

}  // namespace platform::host::fat
