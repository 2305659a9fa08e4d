#pragma once

#include <cstdint>

// String-table numbers of the duplicate finder's report rows.
enum DupFileStringId : uint32_t {
  kStrRowFilesScanned = 36522,
  kStrRowDuplicatesFound = 36523,
  kStrRowDuplicateSpace = 36524,
  kStrRowDuplicatesDeleted = 36525,
};
