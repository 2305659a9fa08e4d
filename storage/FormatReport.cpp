/*
 * Turns the outcome of a format into the label and value rows of a report. The "before" snapshot
 * has to be taken ahead of the format and the "after" one once the volume table has been read
 * again; the rows are then built from both. Unknown figures travel as marker values and become the
 * "not available" text only when a row is made.
 */
#include "storage/FormatReport.h"

#include "app/FormatText.h"
#include "app/SizeText.h"
#include "app/StringTable.h"
#include "storage/FSUtil.h"

namespace {

std::string YesNo(bool bYes) { return LoadStringText(bYes ? kStrYes : kStrNo); }

std::string SizeOrNA(uint64_t size) {
  if (size == UINT64_MAX) return LoadStringText(kStrNotAvailable);
  return FormatSize(size, false, true);
}

std::string FATTypeOrNA(int32_t type) {
  if (type == -1) return LoadStringText(kStrNotAvailable);
  return FormatText(LoadStringText(kStrFATTypeName), type);
}

// A cluster size of -1 means no volume was found: shown as unknown, not as
// a size of 4 GB.
std::string ClusterSizeOrNA(int32_t size) {
  if (size == -1) return LoadStringText(kStrNotAvailable);
  // The cast undoes the signed storage used by TakeSnapshot, so that the size is not widened as a
  // negative number.
  return FormatSize(static_cast<uint32_t>(size), false, true);
}

}  // namespace

// The figures are copied, so a snapshot outlives its FATINFO, which a refresh of the volume table
// destroys.
FORMATSNAPSHOT CFormatReport::TakeSnapshot(const FATINFO* pFI) {
  FORMATSNAPSHOT snapshot;
  if (!pFI) return snapshot;
  snapshot.qwTotalBytes = pFI->qwTotalBytes;
  // A volume whose parameters could not be read (a card without a file
  // system) has no FAT type and no cluster size at all.
  if (!pFI->dwFATType) return snapshot;
  snapshot.nFATType = static_cast<int32_t>(pFI->dwFATType);
  snapshot.nClusterSize = static_cast<int32_t>(pFI->dwClusterSize);
  return snapshot;
}

std::vector<CFormatReport::Row> CFormatReport::BuildRows(std::string_view volumeName, bool bLowLevelRequested,
                                                         bool bLowLevelResult, bool bFormatted,
                                                         const FORMATSNAPSHOT& before, const FORMATSNAPSHOT& after) {
  // After a failed format, a FAT16 card shows FAT16 in both type rows, while its size afterwards
  // reads as not available.
  FORMATSNAPSHOT shown = bFormatted ? after : before;
  if (!bFormatted) shown.qwTotalBytes = UINT64_MAX;
  std::vector<Row> rows;
  rows.push_back({LoadStringText(kStrRowVolumeName), std::string(volumeName)});
  // This row appears only on request, so a report has 8 or 9 rows and the later ones shift by one.
  if (bLowLevelRequested) rows.push_back({LoadStringText(kStrRowPhysicalFormat), YesNo(bLowLevelResult)});
  rows.push_back({LoadStringText(kStrRowLogicalFormat), YesNo(bFormatted)});
  rows.push_back({LoadStringText(kStrRowSizeBefore), SizeOrNA(before.qwTotalBytes)});
  rows.push_back({LoadStringText(kStrRowSizeAfter), SizeOrNA(shown.qwTotalBytes)});
  rows.push_back({LoadStringText(kStrRowFileSystemBefore), FATTypeOrNA(before.nFATType)});
  rows.push_back({LoadStringText(kStrRowFileSystemAfter), FATTypeOrNA(shown.nFATType)});
  rows.push_back({LoadStringText(kStrRowClusterSizeBefore), ClusterSizeOrNA(before.nClusterSize)});
  rows.push_back({LoadStringText(kStrRowClusterSizeAfter), ClusterSizeOrNA(shown.nClusterSize)});
  return rows;
}
