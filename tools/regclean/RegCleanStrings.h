#pragma once

#include <cstdint>

// String-table numbers of the registry cleanup engine: the reason texts
// and the rows of its report.
enum RegCleanStringId : uint32_t {
  kStrReasonNone = 37300,  // the reasons follow at 37300 + reason, "...%s..."
  kStrReasonLast = 37315,

  kStrRowTotalFound = 37320,
  kStrRowTotalDeleted = 37321,
  kStrRowTotalErrors = 37322,
  kStrRowKeysFound = 37323,
  kStrRowValuesFound = 37324,
  kStrRowFilesFound = 37325,
  kStrRowKeysDeleted = 37326,
  kStrRowValuesDeleted = 37327,
  kStrRowFilesDeleted = 37328,
  kStrRowKeysFailed = 37329,
  kStrRowValuesFailed = 37330,
  kStrRowFilesFailed = 37331,
  kStrKeyText = 37332,    // "[%s]"
  kStrValueText = 37333,  // "[%s]:%s"
  kStrTypeFile = 37334,
  kStrTypeKey = 37335,
  kStrTypeValue = 37336,
  kStrNoLongerFound = 37337,  // why a confirmed finding was not deleted
  kStrRowBackup = 37338,
  kStrBackupFailed = 37339,  // "Could not be written to %s (%s); nothing was deleted"
};
