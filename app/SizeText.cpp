#include "app/SizeText.h"

#include "app/FormatText.h"
#include "app/StringTable.h"

namespace {

constexpr uint64_t kKilobyte = 1024;
constexpr uint64_t kMegabyte = kKilobyte * 1024;
constexpr uint64_t kGigabyte = kMegabyte * 1024;
constexpr uint64_t kHundredths = 100;

// Integer part, then the unit text with the fraction in hundredths. The
// remainder is below 2^30, so remainder x 100 cannot overflow.
std::string SizeInUnit(uint64_t n, uint64_t unit, uint32_t unitTextId) {
  const uint64_t fraction = n % unit * kHundredths / unit;
  return FormatText("%I64d", n / unit) + FormatText(LoadStringText(unitTextId), fraction);
}

}  // namespace

std::string FormatSize(uint64_t n, bool bNoGigabytes, bool bSmallInKilobytes) {
  if (!bNoGigabytes && n > kGigabyte) return SizeInUnit(n, kGigabyte, kStrSizeGigabytes);
  if (n > kMegabyte) return SizeInUnit(n, kMegabyte, kStrSizeMegabytes);
  if (n > kKilobyte || bSmallInKilobytes) return SizeInUnit(n, kKilobyte, kStrSizeKilobytes);
  return FormatText("%I64d", n) + LoadStringText(n == 1 ? kStrSizeByte : kStrSizeBytes);
}
