#pragma once

#include <cstdint>
#include <string_view>

// What the large-file and large-folder finders leave out, by attributes and
// by place. Both read the same attribute tests in the same order.
struct LargeItemFilters {
  bool bSkipStorageCards = false;
  bool bSkipRAM = false;
  bool bSkipROMFiles = false;
  bool bSkipSystemFiles = false;
  bool bSkipHiddenFiles = false;
  bool bSkipReadOnlyFiles = false;

  // The ROM, read-only, hidden and system tests, in this order.
  bool ExcludesAttributes(uint32_t dwAttributes) const;
  // The storage-card and RAM tests.
  bool ExcludesPlace(std::string_view path) const;
};

// The system's message queue file: counted by neither finder.
bool IsExcludedSystemFile(std::string_view path);

// The number of items a finder keeps: at least one.
uint32_t KeptCount(int32_t nSetting);
