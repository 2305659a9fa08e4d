/*
 * Turns the outcome of a cleanup into labelled text rows in display order. The totals come first,
 * then a section for the deleted items and one for the failures, each left out when its list is
 * empty. Labels come from the string table, while counts and sizes are taken from the outcome.
 */
#include "app/SizeText.h"
#include "tools/cleanup/CleanupReport.h"

#include "app/FormatText.h"
#include "app/StringTable.h"
#include "resources/StringIds.h"
#include "storage/FSUtil.h"
#include "tools/cleanup/CleanupDeleter.h"

namespace {

std::string SizeText(uint64_t bytes) { return FormatSize(bytes, false, true); }

std::string KindText(bool bFolder) { return LoadStringText(bFolder ? kStrItemFolder : kStrItemFile); }

}  // namespace

std::vector<CleanupReportRow> CleanupReportRows(const CleanupOutcome& o) {
  std::vector<CleanupReportRow> rows;
  // Appends at once, so the order of the calls is the order of the rows.
  const auto figure = [&rows](uint32_t nLabel, const std::string& value) {
    rows.push_back({CleanupReportRow::kFigure, LoadStringText(nLabel), value});
  };
  figure(kStrRowMatchingFiles, std::to_string(o.dwMatchingFiles));
  figure(kStrRowMatchingFolders, std::to_string(o.dwMatchingFolders));
  figure(kStrRowTotalFileSize, SizeText(o.qwTotalBytes));
  figure(kStrRowDeletedFiles, std::to_string(o.dwDeletedFiles));
  figure(kStrRowDeletedFolders, std::to_string(o.dwDeletedFolders));
  figure(kStrRowSpaceReclaimed, SizeText(o.qwBytesReclaimed));
  if (!o.failed.empty()) figure(kStrCleanupRowFailed, std::to_string(o.failed.size()));
  if (!o.deleted.empty()) {
    // Heads the list that follows: 3 files and 2 folders give "5".
    figure(kStrCleanupRowDeleted, std::to_string(o.dwDeletedFiles + o.dwDeletedFolders));
    for (const CleanupOutcome::Deleted& item : o.deleted) {
      const std::string name = CFSUtil::GetFileNamePart(item.strPath);
      if (item.bFolder) {
        // The label names only the last part of the path; the full path is the value.
        rows.push_back({CleanupReportRow::kDeletedFolder,
                        FormatText(LoadStringText(kStrRowItem), KindText(true), name), item.strPath});
      } else {
        rows.push_back({CleanupReportRow::kDeletedFile,
                        FormatText(LoadStringText(kStrRowItemWithSize), KindText(false), name, SizeText(item.qwSize)),
                        item.strPath});
      }
    }
  }
  if (!o.failed.empty()) {
    figure(kStrCleanupRowFailed, std::to_string(o.failed.size()));
    // Here the value holds the error, so the label carries the full path.
    for (const CleanupOutcome::Failed& item : o.failed)
      rows.push_back({CleanupReportRow::kFailedItem,
                      FormatText(LoadStringText(kStrRowItem), KindText(item.bFolder), item.strPath), item.strError});
  }
  return rows;
}
