#pragma once

#include <cstdint>

// String-table numbers of the fragmentation status page, the defragment
// page and their reports.
enum DefragStringId : uint32_t {
  kStrDefragTitle = 80,
  kStrColFile = 81,
  kStrColFragmentation = 82,
  kStrColStartCluster = 83,
  kStrColSize = 84,
  kStrColFullPath = 85,
  kStrColFragClusters = 86,
  kStrCheckingClusters = 92,  // "Checking clusters %d to %d..."
  kStrSearchingChain = 93,    // "Searching for a free chain (%d to %d)..."
  kStrMovingCluster = 94,     // "Moving cluster %d to %d..."
  kStrUpdatingFAT = 95,       // "Updating FAT entries %d, %d..."
  kStrUpdatingDot = 96,
  kStrUpdatingDotDot = 97,
  kStrFlushingFAT = 98,
  kStrReadingFAT = 99,  // "Reading FAT sectors %d to %d in cache..."
  kStrUpdatingMap = 117,
  kStrNoRawDefrag = 32800,  // "Volume %s cannot be defragmented..."
  kStrNoRawDefragHeader = 32802,
  kStrNoRawCheck = 32803,  // "Fragmentation on volume \"%s\" cannot be analyzed..."
  kStrWarningTitle = 32804,
  kStrStoppingText = 32841,
  kStrStoppingTitle = 32842,
  kStrStoppingHeader = 32843,
  kStrStopButton = 32844,
  kStrStartButton = 32845,  // "Defragment \"%s\""
  kStrStartQuestion = 32846,
  kStrStartTitle = 32847,
  kStrStartHeader = 32848,
  kStrReady = 32849,
  kStrFinishedText = 32850,
  kStrFinishedTitle = 32851,
  kStrFinishedHeader = 32852,
  kStrFragStatusTitle = 32853,
  kStrNoneFoundText = 32904,
  kStrNoneFoundTitle = 32905,
  kStrNoneFoundHeader = 32906,
  kStrFoundText = 32907,
  kStrFoundTitle = 32908,
  kStrFoundHeader = 32909,
  kStrDefragItemText = 32953,  // "Defragmenting \"%s\", please wait..."
  kStrDefragItemTitle = 32954,
  kStrErrorRow = 33057,
  kStrReadOnlyMedia = 35903,        // "Volume \"%s\" lies on read-only media (%s)..."
  kStrReadOnlyMediaHeader = 35904,
  kStrStorageCardSubtitle = 36100,  // "Storage card: '%s'"
  kStrFragReportTitle = 36101,
  kStrFragReportSubtitle = 36102,
  kStrDefragReportTitle = 36103,
  kStrDefragReportSubtitle = 36104,
};
