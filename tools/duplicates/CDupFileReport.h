#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The rows of the duplicate files report, shared by the report page and
// the headless front end: the scan's figures, how many duplicates were
// deleted and the space reclaimed, then each deleted file with its size.
class CDupFileReport {
 public:
  // The row icons of the report page.
  enum Style { kStyleInformation = 0, kStyleSuccess = 1, kStyleFile = 4 };

  struct Row {
    int nStyle = kStyleInformation;
    std::string strLabel;
    std::string strValue;
  };

  struct Figures {
    uint32_t dwFilesSeen = 0;
    uint32_t dwDuplicates = 0;
    uint64_t qwDuplicateBytes = 0;
    std::vector<std::string> deletedNames;
    std::vector<uint64_t> deletedSizes;  // parallel to deletedNames
  };

  static std::vector<Row> Rows(const Figures& figures);
};
