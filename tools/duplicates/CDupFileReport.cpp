#include "tools/duplicates/CDupFileReport.h"

#include <numeric>

#include "app/FormatText.h"
#include "app/SizeText.h"
#include "app/StringTable.h"
#include "tools/duplicates/DupFileStrings.h"

std::vector<CDupFileReport::Row> CDupFileReport::Rows(const Figures& f) {
  const uint64_t qwReclaimed = std::accumulate(f.deletedSizes.begin(), f.deletedSizes.end(), uint64_t{0});
  std::vector<Row> rows = {
      {kStyleInformation, LoadStringText(kStrRowFilesScanned), std::to_string(f.dwFilesSeen)},
      {kStyleInformation, LoadStringText(kStrRowDuplicatesFound), std::to_string(f.dwDuplicates)},
      {kStyleInformation, LoadStringText(kStrRowDuplicateSpace), FormatSize(f.qwDuplicateBytes, false, true)},
      {kStyleSuccess, LoadStringText(kStrRowDuplicatesDeleted), std::to_string(f.deletedNames.size())},
      {kStyleSuccess, LoadStringText(kStrRowTotalReclaimed), FormatSize(qwReclaimed, false, true)}};
  for (size_t i = 0; i < f.deletedNames.size(); ++i)
    rows.push_back({kStyleFile, f.deletedNames[i],
                    FormatText(LoadStringText(kStrFileReclaimed), FormatSize(f.deletedSizes[i], false, true))});
  return rows;
}
