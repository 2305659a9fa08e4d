#include "platform/Locale.h"

#include "platform/host/devicefolder/HostDevice.h"

namespace platform {

namespace {

// Answers come from the open device's description, or a stock one.
const host::DeviceDescription& Description() {
  static const host::DeviceDescription stock;
  const host::HostDevice* device = host::HostDevice::Current();
  return device ? device->Description() : stock;
}

}  // namespace

std::string Locale::GetInfo(LocaleItem item) {
  const host::DeviceDescription& d = Description();
  switch (item) {
    case kLocaleLongDate:
      return d.strLongDate;
    case kLocaleShortDate:
      return d.strShortDate;
    case kLocaleTimeFormat:
      return d.strTimeFormat;
    case kLocaleAm:
      return d.strAm;
    case kLocalePm:
      return d.strPm;
  }
  return {};
}

std::string Locale::DayName(int dayOfWeek, bool abbreviated) {
  if (dayOfWeek < 0 || dayOfWeek > 6) return {};
  const host::DeviceDescription& d = Description();
  return abbreviated ? d.dayAbbreviations[dayOfWeek] : d.dayNames[dayOfWeek];
}

std::string Locale::MonthName(int month, bool abbreviated) {
  if (month < 1 || month > 12) return {};
  const host::DeviceDescription& d = Description();
  return abbreviated ? d.monthAbbreviations[month - 1] : d.monthNames[month - 1];
}

}  // namespace platform
