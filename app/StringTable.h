#pragma once

#include <cstdint>
#include <string>

// User-visible texts by number, from the program's string table.
// An unknown number gives the empty text.
std::string LoadStringText(uint32_t id);

// Numbers of the texts the engines use.
enum StringId : uint32_t {
  kStrNotAvailable = 31,   // "N/A"
  kStrProductName = 32820,
  kStrMyDevice = 32826,
  // Unit texts of sizes shown as text.
  kStrSizeGigabytes = 33900,  // ".%02d GB"
  kStrSizeMegabytes = 33901,  // ".%02d MB"
  kStrSizeKilobytes = 33902,  // ".%02d KB"
  kStrSizeBytes = 33903,      // " bytes"
  kStrSizeByte = 33904,       // " byte"
};
