/*
 * Turns the figures of a duplicate scan into display rows, each made of a style, a caption from
 * the string table and a value as text.
 */
#include "tools/duplicates/CDupFileReport.h"

#include "app/SizeText.h"
#include "app/StringTable.h"
#include "resources/StringIds.h"

std::vector<CDupFileReport::Row> CDupFileReport::Rows(const Figures& f) {
  std::vector<Row> rows = {
      {Row::kStyleInformation, LoadStringText(kStrRowFilesScanned), std::to_string(f.dwFilesSeen)},
      {Row::kStyleInformation, LoadStringText(kStrRowDuplicatesFound), std::to_string(f.dwDuplicates)},
      {Row::kStyleInformation, LoadStringText(kStrRowDuplicateSpace), FormatSize(f.qwDuplicateBytes, false, true)},
      {Row::kStyleSuccess, LoadStringText(kStrRowDuplicatesDeleted), std::to_string(f.deletedNames.size())}};
  // Names and sizes are matched by index, so both lists need the same order.
  AppendReclaimedRows(f.deletedNames, f.deletedSizes, &rows);
  return rows;
}
