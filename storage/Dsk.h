#pragma once

#include <cstdint>
#include <string>

// The raw storage devices of the handheld, and the byte-count formatter
// that every page and report uses to show sizes.
class CDsk {
 public:
  // "3.25 MB", "0.50 KB", "17 bytes": the integer part and a two-digit,
  // truncated fraction of the largest unit the count exceeds. Gigabytes
  // can be ruled out (megabytes then go as high as needed); counts of a
  // kilobyte and less can be shown in kilobytes.
  static std::string FormatSize(uint64_t n, bool bNoGigabytes, bool bSmallInKilobytes);
};
