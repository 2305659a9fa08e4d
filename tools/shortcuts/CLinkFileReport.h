#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/ReclaimedRows.h"

// The rows of the invalid shortcut files report, shared by the report page
// and the headless front end: the scan's figures, how many shortcuts were
// fixed and deleted and the space reclaimed, then each deleted file with
// its size and each fixed one.
class CLinkFileReport {
 public:
  using Row = FinderReportRow;

  struct Figures {
    uint32_t dwScanned = 0;  // shortcut files read
    uint32_t dwInvalid = 0;
    uint32_t dwFixable = 0;
    std::vector<std::string> fixedNames;
    std::vector<std::string> deletedNames;
    std::vector<uint64_t> deletedSizes;  // parallel to deletedNames
  };

  static std::vector<Row> Rows(const Figures& figures);
};
