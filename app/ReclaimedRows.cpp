#include "app/ReclaimedRows.h"

#include <numeric>

#include "app/FormatText.h"
#include "app/SizeText.h"
#include "app/StringTable.h"

void AppendReclaimedRows(const std::vector<std::string>& names, const std::vector<uint64_t>& sizes,
                         std::vector<FinderReportRow>* pRows) {
  const uint64_t qwReclaimed = std::accumulate(sizes.begin(), sizes.end(), uint64_t{0});
  pRows->push_back({FinderReportRow::kStyleSuccess, LoadStringText(kStrRowTotalReclaimed),
                    FormatSize(qwReclaimed, false, true)});
  for (size_t i = 0; i < names.size(); ++i)
    pRows->push_back({FinderReportRow::kStyleFile, names[i],
                      FormatText(LoadStringText(kStrFileReclaimed), FormatSize(sizes[i], false, true))});
}
