#include "app/System.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>

#include "app/FormatText.h"
#include "app/StringTable.h"
#include "app/SystemShared.h"
#include "platform/Locale.h"

using platform::SystemTime;

namespace {

constexpr const char* kUnsupportedPicture = "???";
constexpr std::string_view kPictureLetters = "dMyhHmstqw";
constexpr char kPictureQuote = '\'';
constexpr int kHoursPerHalfDay = 12;
constexpr int kMonthsPerQuarter = 3;
constexpr int kDaysPerWeek = 7;

// The locale is asked once, so a later change of its formats shows only after datePictures has
// been emptied. Returning a copy lets the caller work without holding the lock.
DatePictures LocalePictures() {
  std::lock_guard lock(g_systemCaches.mutex);
  if (!g_systemCaches.datePictures) {
    g_systemCaches.datePictures = DatePictures{platform::Locale::GetInfo(platform::kLocaleLongDate),
                                         platform::Locale::GetInfo(platform::kLocaleShortDate),
                                         platform::Locale::GetInfo(platform::kLocaleTimeFormat)};
  }
  return *g_systemCaches.datePictures;
}

// A number field of one or two letters ("%d" or "%02d").
std::string NumberField(size_t run, int value) {
  if (run == 1) return std::to_string(value);
  if (run == 2) return (value >= 0 && value < 10 ? "0" : "") + std::to_string(value);
  return kUnsupportedPicture;
}

// Midnight and noon read 12 on a 12-hour clock.
int Hour12(int hour) {
  const int hour12 = hour % kHoursPerHalfDay;
  return hour12 == 0 ? kHoursPerHalfDay : hour12;
}

// Counts from 0 for 1 January. For 1 March 2024: 59 days before March, plus 1 for the leap day,
// plus 1, minus 1, gives 60. Clamping the month keeps the table index in range.
int DayOfYear(const SystemTime& time) {
  using namespace std::chrono;
  static constexpr std::array<int, 12> kDaysBeforeMonth = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int month = std::clamp<int>(time.wMonth, 1, 12);
  const bool bLeapDayPassed = month > 2 && year{time.wYear}.is_leap();
  return kDaysBeforeMonth[month - 1] + (bLeapDayPassed ? 1 : 0) + time.wDay - 1;
}

// Weeks start on Sunday; the week holding 1 January is week 1.
int WeekOfYear(const SystemTime& time) {
  using namespace std::chrono;
  // Adding the weekday of 1 January (Sunday is 0) stretches week 1 back to its Sunday. 2024 began
  // on a Monday, so 6 January gives (5 + 1) / 7 + 1 = 1 and Sunday the 7th gives (6 + 1) / 7 + 1 =
  // 2.
  const weekday firstDay{sys_days{year{time.wYear} / January / 1}};
  return (DayOfYear(time) + static_cast<int>(firstDay.c_encoding())) / kDaysPerWeek + 1;
}

// Takes the lead byte and the UTF-8 continuation bytes after it, so a designator in a non-Latin
// script is not cut inside a character.
std::string FirstCharacter(const std::string& text) {
  if (text.empty()) return text;
  size_t length = 1;
  while (length < text.size() && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80) ++length;
  return text.substr(0, length);
}

std::string DesignatorField(size_t run, int hour) {
  const std::string designator =
      platform::Locale::GetInfo(hour < kHoursPerHalfDay ? platform::kLocaleAm : platform::kLocalePm);
  if (run == 1) return FirstCharacter(designator);
  if (run == 2) return designator;
  return kUnsupportedPicture;
}

std::string YearField(size_t run, int year) {
  if (run == 1) return FormatText("%d", year);
  if (run == 2) return FormatText("%02d", year % 100);
  if (run == 4) return FormatText("%04d", year);
  return kUnsupportedPicture;
}

// run letters of the same kind, replaced by their part of the time.
std::string PictureField(char letter, size_t run, const SystemTime& time) {
  switch (letter) {
    case 'd':
      // The name comes from wDayOfWeek as the caller filled it, not from the date, so the two must
      // agree.
      if (run == 3 || run == 4) return platform::Locale::DayName(time.wDayOfWeek, run == 3);
      return NumberField(run, time.wDay);
    case 'M':
      if (run == 3 || run == 4) return platform::Locale::MonthName(time.wMonth, run == 3);
      return NumberField(run, time.wMonth);
    case 'y':
      return YearField(run, time.wYear);
    case 'h':
      return NumberField(run, Hour12(time.wHour));
    case 'H':
      return NumberField(run, time.wHour);
    case 'm':
      return NumberField(run, time.wMinute);
    case 's':
      return NumberField(run, time.wSecond);
    case 't':
      return DesignatorField(run, time.wHour);
    case 'q':
      // Months 1 to 3 give 1, and month 12 gives 11 / 3 + 1 = 4.
      return run == 1 ? FormatText("%d", (time.wMonth - 1) / kMonthsPerQuarter + 1) : kUnsupportedPicture;
    case 'w':
      return NumberField(run, WeekOfYear(time));
  }
  return kUnsupportedPicture;
}

}  // namespace

void CSystem::GetDateText(const SystemTime& time, bool bDateOnly, std::string* out, bool bShortDate) {
  const DatePictures pictures = LocalePictures();
  // A year of 0 stands for a time that is not known.
  if (time.wYear == 0) {
    *out = LoadStringText(kStrNotAvailable);
    return;
  }
  std::string picture = bShortDate ? pictures.strShortDate : pictures.strLongDate;
  if (!bDateOnly) picture += ", " + pictures.strTime;
  *out = ExpandDatePicture(picture, time);
}

std::string CSystem::ExpandDatePicture(std::string_view picture, const SystemTime& time) {
  std::string out;
  size_t i = 0;
  while (i < picture.size()) {
    const char c = picture[i];
    if (c == kPictureQuote) {
      // Without a closing quote the rest of the picture is taken as text; i then ends one past the
      // size, which still stops the loop.
      const size_t close = std::min(picture.find(kPictureQuote, i + 1), picture.size());
      out.append(picture.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (kPictureLetters.find(c) == std::string_view::npos) {
      // Bytes of multi-byte characters are not picture letters, so they pass through here one at a
      // time and in order.
      out += c;
      ++i;
    } else {
      // A run ends where the letter changes, case included, so "HHmm" is two fields.
      size_t run = 1;
      while (i + run < picture.size() && picture[i + run] == c) ++run;
      out += PictureField(c, run, time);
      i += run;
    }
  }
  return out;
}
