#pragma once

#include <cstdint>
#include <string>

// "3.25 MB", "0.50 KB", "17 bytes": the integer part and a two-digit,
// truncated fraction of the largest unit the count exceeds. Gigabytes
// can be ruled out (megabytes then go as high as needed); counts of a
// kilobyte and less can be shown in kilobytes.
std::string FormatSize(uint64_t n, bool bNoGigabytes, bool bSmallInKilobytes);
