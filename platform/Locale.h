#pragma once

#include <string>

// The user locale of the device: date and time pictures and names.
namespace platform {

enum LocaleItem {
  kLocaleLongDate,
  kLocaleShortDate,
  kLocaleTimeFormat,
  kLocaleAm,
  kLocalePm,
};

class Locale {
 public:
  static std::string GetInfo(LocaleItem item);
  // dayOfWeek 0 = Sunday; month 1..12.
  static std::string DayName(int dayOfWeek, bool abbreviated);
  static std::string MonthName(int month, bool abbreviated);
};

}  // namespace platform
