/*
 * Turns the finder's figures into report rows: five summary rows labelled from the string table,
 * then the rows for single files. The fixed and deleted counts are the lengths of the name lists,
 * not separate counters.
 */
#include "tools/shortcuts/CLinkFileReport.h"

#include "app/StringTable.h"
#include "resources/StringIds.h"

std::vector<CLinkFileReport::Row> CLinkFileReport::Rows(const Figures& f) {
  std::vector<Row> rows = {
      {Row::kStyleInformation, LoadStringText(kStrRowLinksScanned), std::to_string(f.dwScanned)},
      {Row::kStyleInformation, LoadStringText(kStrRowLinksInvalid), std::to_string(f.dwInvalid)},
      {Row::kStyleInformation, LoadStringText(kStrRowLinksFixable), std::to_string(f.dwFixable)},
      {Row::kStyleSuccess, LoadStringText(kStrRowLinksFixed), std::to_string(f.fixedNames.size())},
      {Row::kStyleSuccess, LoadStringText(kStrRowLinksDeleted), std::to_string(f.deletedNames.size())}};
  // Needs the two lists in step, since a size belongs to the name at the same index.
  AppendReclaimedRows(f.deletedNames, f.deletedSizes, &rows);
  for (const std::string& fixed : f.fixedNames) rows.push_back({Row::kStyleFile, fixed, LoadStringText(kStrRowFixed)});
  return rows;
}
