#pragma once

#include <cstdint>

// String-table numbers of the cleanup engine: token fallbacks, the reasons
// an item was collected, refusals of the delete phase and the report rows.
enum CleanupStringId : uint32_t {
  kStrStorageCard = 33373,          // "Storage Card"
  kStrStorageCardNumbered = 33374,  // "Storage Card%d"
  kStrReasonRootFolder = 37600,
  kStrReasonSubFolder = 37601,
  kStrReasonFolderItem = 37602,
  kStrReasonIncludeFile = 37603,
  kStrUnnamedRuleSet = 37604,
  kStrGoneItem = 37605,
  kStrNoLongerFile = 37606,
  kStrNoLongerFolder = 37607,
  kStrProtectedItem = 37608,
  kStrDeletingFile = 37624,          // "Deleting file %s..."
  kStrDeletingFileDetails = 37625,   // "File %d of %d (%s), %s reclaimed so far..."
  kStrDeletingFolder = 37626,        // "Deleting folder %s..."
  kStrDeletingFolderDetails = 37627, // "Folder %d of %d...."
  kStrRowMatchingFiles = 37610,
  kStrRowMatchingFolders = 37611,
  kStrRowTotalFileSize = 37612,
  kStrRowDeletedFiles = 37613,
  kStrRowDeletedFolders = 37614,
  kStrRowSpaceReclaimed = 37615,
  kStrRowFailed = 37616,
  kStrRowDeleted = 37617,
  kStrRowItemWithSize = 37618,  // "  %s: \"%s\" (%s)"
  kStrRowItem = 37619,          // "  %s: \"%s\""
  kStrItemFile = 37620,
  kStrItemFolder = 37621,
  kStrReportTitle = 37622,
  kStrReportSubtitle = 37623,
};
