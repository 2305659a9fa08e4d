#pragma once

#include <cstdint>
#include <span>

// The program's texts as the build compiles them in from
// resources/strings/klemmick.txt (their names are in resources/StringIds.h,
// made from the same file).
struct StringTableEntry {
  uint32_t nNumber;
  const char* pszText;
};

// Every text, escapes read, in increasing order of number.
extern const std::span<const StringTableEntry> kStringTable;
