/*
 * Reads the wall clock and two millisecond tick counts, and converts between calendar fields and
 * FileTime, a count of 100-nanosecond ticks since 1601. LocalTime and both tick counts first ask
 * TestHooks for a fixed value, while UtcTime reads the system clock directly. The two tick counts
 * share one starting point, so their values can be compared with each other.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>

#include "platform/TestHooks.h"

namespace platform {

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr FileTime kUnixEpochAsFileTime = 116444736000000000ULL;
constexpr FileTime kTicksPerSecond = 10000000ULL;
constexpr FileTime kTicksPerMillisecond = 10000ULL;
constexpr int64_t kSecondsPerDay = 86400;

// std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes January
// 2024.
SystemTime FromTm(const std::tm& tm, uint16_t milliseconds) {
  SystemTime t;
  t.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  t.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  t.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  t.wDay = static_cast<uint16_t>(tm.tm_mday);
  t.wHour = static_cast<uint16_t>(tm.tm_hour);
  t.wMinute = static_cast<uint16_t>(tm.tm_min);
  t.wSecond = static_cast<uint16_t>(tm.tm_sec);
  t.wMilliseconds = milliseconds;
  return t;
}

// Milliseconds from the first reading of either tick count to now, wrapping
// at 2^32; 0 for a coarse reading a moment before that first one.
uint32_t TicksSinceStart(std::chrono::steady_clock::time_point now) {
  // Set once, by whichever tick count is asked first. That caller took its own reading before this
  // line, so it gets 0.
  static const auto start = std::chrono::steady_clock::now();
  if (now <= start) return 0;
  // The cast keeps the low 32 bits: 4,294,967,301 ms comes out as 5. Measure intervals by unsigned
  // subtraction, which survives the wrap.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

SystemTime Now(bool local) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Taken from the same reading as the seconds, so the two cannot straddle a second boundary.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  if (local)
    localtime_r(&seconds, &tm);
  else
    gmtime_r(&seconds, &tm);
  return FromTm(tm, static_cast<uint16_t>(ms));
}

}  // namespace

SystemTime Clock::LocalTime() {
  if (auto fixed = TestHooks::LocalTime()) return *fixed;
  return Now(true);
}

SystemTime Clock::UtcTime() { return Now(false); }

uint32_t Clock::TickCount() {
  if (auto fixed = TestHooks::TickCount()) return *fixed;
  return TicksSinceStart(std::chrono::steady_clock::now());
}

uint32_t Clock::CoarseTickCount() {
  if (auto fixed = TestHooks::TickCount()) return *fixed;
  // The coarse clock counts on the steady clock's scale, a tick behind.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  const auto sinceBoot = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  return TicksSinceStart(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(sinceBoot)));
}

bool Clock::FileTimeToSystemTime(FileTime time, SystemTime* out) {
  using namespace std::chrono;
  // 116444736000000000 ticks are 11,644,473,600 seconds, or 134,774 days with no remainder:
  // 1970-01-01 at midnight.
  const int64_t totalSeconds = static_cast<int64_t>(time / kTicksPerSecond);
  const int64_t days = totalSeconds / kSecondsPerDay;
  const int64_t secondsOfDay = totalSeconds % kSecondsPerDay;
  // Day 0 is Monday 1601-01-01.
  const sys_days date = sys_days(year{1601} / January / 1) + std::chrono::days(days);
  const year_month_day ymd(date);
  SystemTime t;
  t.wYear = static_cast<uint16_t>(static_cast<int>(ymd.year()));
  t.wMonth = static_cast<uint16_t>(static_cast<unsigned>(ymd.month()));
  t.wDay = static_cast<uint16_t>(static_cast<unsigned>(ymd.day()));
  t.wDayOfWeek = static_cast<uint16_t>(weekday(date).c_encoding());
  t.wHour = static_cast<uint16_t>(secondsOfDay / 3600);
  t.wMinute = static_cast<uint16_t>(secondsOfDay / 60 % 60);
  t.wSecond = static_cast<uint16_t>(secondsOfDay % 60);
  t.wMilliseconds = static_cast<uint16_t>(time / kTicksPerMillisecond % 1000);
  *out = t;
  // A later year returns false, but *out has been filled by then.
  return t.wYear <= 30827;
}

bool Clock::SystemTimeToFileTime(const SystemTime& time, FileTime* out) {
  using namespace std::chrono;
  const year_month_day ymd{year{time.wYear}, month{time.wMonth}, day{time.wDay}};
  // ok() refuses dates such as 30 February. wDayOfWeek is not looked at, and *out stays untouched
  // on failure.
  if (!ymd.ok() || time.wYear < 1601 || time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 ||
      time.wMilliseconds > 999)
    return false;
  const int64_t days = (sys_days(ymd) - sys_days(year{1601} / January / 1)).count();
  // 1601-01-02 01:00:00.005 is 1 day and 3600 s, so 90,000 s; with 5 ms added that makes
  // 900,000,050,000 ticks.
  const int64_t seconds = days * kSecondsPerDay + time.wHour * 3600 + time.wMinute * 60 + time.wSecond;
  *out = static_cast<FileTime>(seconds) * kTicksPerSecond + time.wMilliseconds * kTicksPerMillisecond;
  return true;
}

FileTime Clock::FileTimeToLocal(FileTime utc) {
  // Times before 1970 are returned unshifted, which also keeps the subtraction below from going
  // under zero.
  if (utc < kUnixEpochAsFileTime) return utc;
  const std::time_t seconds = static_cast<std::time_t>((utc - kUnixEpochAsFileTime) / kTicksPerSecond);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  // The offset is the one in force at that moment, daylight saving included. It may be negative:
  // -3600 s lowers the result by 36,000,000,000 ticks.
  return utc + static_cast<FileTime>(static_cast<int64_t>(tm.tm_gmtoff) * static_cast<int64_t>(kTicksPerSecond));
}

}  // namespace platform
