#pragma once

#include <cstdint>

// String-table numbers of the registry cleanup pages (the engine's own are
// in tools/regclean/RegCleanStrings.h).
enum RegCleanPageStringId : uint32_t {
  kStrRegCleanTitle = 37340,
  kStrRegCleanSubtitle = 37341,
  kStrColName = 37342,
  kStrColType = 37343,
  kStrColReason = 37344,
  kStrSelectAll = 37345,
  kStrUnselectAll = 37346,
  kStrInvertSelection = 37347,
  kStrScanWaitTitle = 37348,  // "Please wait..."
  kStrScanWaitText = 37349,
  kStrCheckWaitTitle = 37350,  // "Please wait.."
  kStrCheckComClasses = 37351,
  kStrCheckInstallations = 37352,
  kStrCheckFileTypes = 37353,
  kStrCheckEmptyKeys = 37354,
  kStrNothingFound = 37355,
  kStrNoticeTitle = 37356,
  kStrMatchesHeading = 37357,
  kStrFoundSummary = 37358,  // "%d invalid %s, %d invalid %s and %d invalid %s found..."
  kStrKey = 37359,
  kStrKeys = 37360,
  kStrValue = 37361,
  kStrValues = 37362,
  kStrFileWord = 37363,
  kStrFilesWord = 37364,
  kStrConfirmDelete = 37365,  // "Warning, you are about to delete %d %s..."
  kStrItem = 37366,
  kStrItems = 37367,
  kStrWarningTitle = 37368,
  kStrConfirmHeading = 37369,
  kStrDeletingKey = 37370,    // "Deleting key \"[%s]\"..."
  kStrDeletingValue = 37371,  // "Deleting value \"[%s]:%s\"..."
  kStrDeletingFile = 37372,   // "Deleting file \"%s\"..."
  kStrReportTitle = 37373,
  kStrReportSubtitle = 37374,
  kStrSettSubtitle = 37375,
  kStrSettCLSIDs = 37376,
  kStrSettBadAppInfo = 37377,
  kStrSettOrphanedSetting = 37378,
  kStrSettInvalidFiles = 37379,
  kStrSettEmptyOpenKeys = 37380,
  kStrSettInvalidMimeTypes = 37381,
  kStrSettEmptyKeys = 37382,
  kStrBackupNotWritten = 37383,  // "The backup ... could not be written to %s (%s), so nothing was deleted."
};
