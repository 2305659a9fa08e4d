#pragma once

#include <cstdint>

// String-table numbers of the notification queue pages (the engine's own
// are in tools/notifyq/NotifyQStrings.h).
enum NotifyQPageStringId : uint32_t {
  kStrQueueTitle = 37440,
  kStrQueueSubtitle = 37441,
  kStrColumnFirst = 37442,  // the seven columns in order
  kStrMenuSelectAll = 37449,
  kStrMenuUnselectAll = 37450,
  kStrMenuInvert = 37451,
  kStrMenuSelectDuplicates = 37452,
  kStrMenuDelete = 37453,
  kStrMenuDeleteSelected = 37454,
  kStrMenuRefresh = 37455,
  kStrProcessing = 37456,  // "Processing notification %d of %d..."
  kStrDuplicateCheckTitle = 37457,
  kStrDuplicateCheckText = 37458,
  kStrNotification = 37459,
  kStrNotifications = 37460,
  kStrWas = 37461,
  kStrWere = 37462,
  kStrNoticeTitle = 37463,
  kStrScanFinishedHeading = 37464,
  kStrNoDuplicatesScanned = 37465,
  kStrDuplicatesTitle = 37466,
  kStrDuplicatesHeading = 37467,
  kStrDuplicatesQuestion = 37468,
  kStrNoDuplicatesHeading = 37469,
  kStrNoDuplicatesText = 37470,
  kStrMarkedHeading = 37471,
  kStrMarkedText = 37472,
  kStrWarningTitle = 37473,
  kStrConfirmHeading = 37474,
  kStrConfirmOne = 37475,
  kStrConfirmMany = 37476,
  kStrDeletingQueueTitle = 37477,
  kStrDeletingQueueText = 37478,  // "Deleting notification %d of %d, please wait..."
  kStrReportSubtitle = 37479,
  kStrSettSubtitle = 37485,
  kStrSettEvent = 37486,
  kStrSettTime = 37487,
  kStrSettClassicTime = 37488,
  kStrSettPeriod = 37489,
  kStrSettCheckDuplicates = 37490,
  kStrErrorTitle = 37491,
  kStrScanFailedHeading = 37492,
  kStrScanFailed = 37493,  // "The notification queue could not be read (%s)..."
};
