#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One row of the report of a finder that deletes files, as its report page
// shows it and the headless front end prints it.
struct FinderReportRow {
  // The row icons of the report page.
  enum Style { kStyleInformation = 0, kStyleSuccess = 1, kStyleFile = 4 };

  int nStyle = kStyleInformation;
  std::string strLabel;
  std::string strValue;
};

// The rows such a report gives its deleted files: the space reclaimed in
// all, then each file with its size (sizes parallel to names).
void AppendReclaimedRows(const std::vector<std::string>& names, const std::vector<uint64_t>& sizes,
                         std::vector<FinderReportRow>* pRows);
