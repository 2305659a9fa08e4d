#pragma once

#include <cstdint>

// String-table numbers of the format page.
enum FormatStringId : uint32_t {
  kStrFormatTitle = 35800,
  kStrFormatSubtitle = 35801,  // "Format settings for \"%s\""
  kStrFormatButton = 35802,    // "Format \"%s\""
  kStrFormatFATType = 35803,
  kStrFormatClusterSize = 35804,
  kStrFormatLowLevel = 35805,
  kStrFormatBackupFAT = 35806,
  kStrFormatQuick = 35807,
  kStrFormatSurface = 35808,
  kStrFormatVolumeSize = 35809,
  kStrFormatSectors = 35810,
  kStrFormatSectorsSize = 35811,  // "sectors (%s)"
  kStrFormatRootEntries = 35812,
  kStrFormatSector = 35813,
  kStrFormatUnsupported = 35815,  // "Volume \"%s\" is not a supported file system ..."
  kStrFormatUnsupportedTitle = 35816,
  kStrFormatUnsupportedHeader = 35817,
  kStrFormatConfirm = 35818,  // "Warning! Volume \"%s\" is about to be formatted. ..."
  kStrFormatConfirmTitle = 35819,
  kStrFormatConfirmHeader = 35820,
  kStrFormatWaitTitle = 35821,  // "Formatting \"%s\", please wait..."
  kStrFormatWaitLowLevel = 35822,
  kStrFormatWaitLogical = 35823,
  kStrFormatFailed = 35824,  // "Failed to format volume \"%s\". Reason for the failure: \"%s\"."
  kStrFormatFailedTitle = 35825,
  kStrFormatFailedHeader = 35826,
  kStrFormatDone = 35827,  // "Volume \"%s\" was successfully formatted. ..."
  kStrFormatDoneTitle = 35828,
  kStrFormatDoneHeader = 35829,
};
