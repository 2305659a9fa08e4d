#pragma once

#include <cstdint>

// String-table numbers of the slack analysis pages and their report.
enum SlackStringId : uint32_t {
  kStrBytes = 33083,  // "bytes"
  kStrSlackTitle = 33169,
  kStrSlackSubtitle = 33170,  // "Slack analysis for \"%s\""
  kStrSlackClusterColumn = 33173,
  kStrSlackSlackColumn = 33174,
  kStrSlackWastedColumn = 33175,
  kStrSlackWaitTitle = 33176,
  kStrSlackWaitText = 33177,  // "Calculating slack on \"%s\", please wait..."
  kStrSlackSummary = 33178,
  kStrFile = 33179,
  kStrFiles = 33180,
  kStrFolder = 33181,
  kStrFolders = 33182,
  kStrSlackSummaryTitle = 33183,
  kStrSlackSummarySubtitle = 33184,  // "Slack statistics for volume \"%s\""
  kStrCluster512 = 33185,            // "512 bytes"
  kStrSlackReportTitle = 33186,
  kStrSlackReportSubtitle = 33187,  // "Slack report for volume \"%s\""
  kStrRowClusterSize = 33188,
  kStrRowClusterSizeCurrent = 33189,
  kStrRowSlack = 33190,
  kStrRowWastedSpace = 33191,
  kStrRowTheoreticalWaste = 33193,
  kStrRowVolume = 33194,
  kStrRowSize = 33195,
  kStrRowUsedOS = 33196,
  kStrRowUsedActual = 33197,
  kStrRowCurrentClusterSize = 33198,
  kStrRowFileCount = 33199,
  kStrRowFolderCount = 33200,
  kStrRowArchiveFiles = 33201,
  kStrRowArchiveFolders = 33202,
  kStrRowReadOnlyFiles = 33203,
  kStrRowReadOnlyFolders = 33204,
  kStrRowHiddenFiles = 33205,
  kStrRowHiddenFolders = 33206,
  kStrRowSystemFiles = 33207,
  kStrRowSystemFolders = 33208,
};
