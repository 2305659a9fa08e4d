#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/ReclaimedRows.h"

// The rows of the duplicate files report, shared by the report page and
// the headless front end: the scan's figures, how many duplicates were
// deleted and the space reclaimed, then each deleted file with its size.
class CDupFileReport {
 public:
  using Row = FinderReportRow;

  struct Figures {
    uint32_t dwFilesSeen = 0;
    uint32_t dwDuplicates = 0;
    uint64_t qwDuplicateBytes = 0;
    std::vector<std::string> deletedNames;
    std::vector<uint64_t> deletedSizes;  // parallel to deletedNames
  };

  static std::vector<Row> Rows(const Figures& figures);
};
