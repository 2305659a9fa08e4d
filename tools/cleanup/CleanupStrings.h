#pragma once

#include <cstdint>

// String-table numbers of the cleanup engine: token fallbacks, the reasons
// an item was collected, refusals of the delete phase and the report rows.
enum CleanupStringId : uint32_t {
  kStrStorageCard = 33373,          // "Storage Card"
  kStrStorageCardNumbered = 33374,  // "Storage Card%d"
  kStrReasonRootFolder = 36400,
  kStrReasonSubFolder = 36401,
  kStrReasonFolderItem = 36402,
  kStrReasonIncludeFile = 36403,
  kStrUnnamedRuleSet = 36404,
  kStrGoneItem = 36405,
  kStrNoLongerFile = 36406,
  kStrNoLongerFolder = 36407,
  kStrProtectedItem = 36408,
  kStrDeletingFile = 36424,          // "Deleting file %s..."
  kStrDeletingFileDetails = 36425,   // "File %d of %d (%s), %s reclaimed so far..."
  kStrDeletingFolder = 36426,        // "Deleting folder %s..."
  kStrDeletingFolderDetails = 36427, // "Folder %d of %d...."
  kStrRowMatchingFiles = 36410,
  kStrRowMatchingFolders = 36411,
  kStrRowTotalFileSize = 36412,
  kStrRowDeletedFiles = 36413,
  kStrRowDeletedFolders = 36414,
  kStrRowSpaceReclaimed = 36415,
  kStrRowFailed = 36416,
  kStrRowDeleted = 36417,
  kStrRowItemWithSize = 36418,  // "  %s: \"%s\" (%s)"
  kStrRowItem = 36419,          // "  %s: \"%s\""
  kStrItemFile = 36420,
  kStrItemFolder = 36421,
  kStrReportTitle = 36422,
  kStrReportSubtitle = 36423,
};
