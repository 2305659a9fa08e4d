#include "tools/shortcuts/CLinkFileReport.h"

#include <numeric>

#include "app/FormatText.h"
#include "app/SizeText.h"
#include "app/StringTable.h"
#include "tools/shortcuts/LinkFileStrings.h"

std::vector<CLinkFileReport::Row> CLinkFileReport::Rows(const Figures& f) {
  const uint64_t qwReclaimed = std::accumulate(f.deletedSizes.begin(), f.deletedSizes.end(), uint64_t{0});
  std::vector<Row> rows = {
      {kStyleInformation, LoadStringText(kStrRowLinksScanned), std::to_string(f.dwScanned)},
      {kStyleInformation, LoadStringText(kStrRowLinksInvalid), std::to_string(f.dwInvalid)},
      {kStyleInformation, LoadStringText(kStrRowLinksFixable), std::to_string(f.dwFixable)},
      {kStyleSuccess, LoadStringText(kStrRowLinksFixed), std::to_string(f.fixedNames.size())},
      {kStyleSuccess, LoadStringText(kStrRowLinksDeleted), std::to_string(f.deletedNames.size())},
      {kStyleSuccess, LoadStringText(kStrRowTotalReclaimed), FormatSize(qwReclaimed, false, true)}};
  for (size_t i = 0; i < f.deletedNames.size(); ++i)
    rows.push_back({kStyleFile, f.deletedNames[i],
                    FormatText(LoadStringText(kStrFileReclaimed), FormatSize(f.deletedSizes[i], false, true))});
  for (const std::string& fixed : f.fixedNames) rows.push_back({kStyleFile, fixed, LoadStringText(kStrRowFixed)});
  return rows;
}
