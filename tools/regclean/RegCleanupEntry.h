#pragma once

#include <cstdint>
#include <string>

#include "platform/Registry.h"
#include "platform/Text.h"

// One finding of the registry cleanup: a key, a value or a left-over file,
// with the reason it was found.

enum RegCleanupKind : uint32_t {
  kCleanupRegistryItem = 0,
  kCleanupFile = 1,
};

// Reasons; each has its text in the string table (CRegCleanup::ReasonText).
enum RegCleanupReason : uint32_t {
  kReasonNone = 0,
  kReasonMissingClsidTarget = 1,
  kReasonMissingCmdFile = 2,
  kReasonMissingCabFile = 3,
  kReasonIsvFileCorrupt = 4,
  kReasonIsvFileUninstalled = 5,
  kReasonInvalidMimeType = 6,
  kReasonInvalidExtension = 7,
  kReasonEmptyOpen = 8,
  kReasonMissingOpen = 9,
  kReasonEmptyOpenDoc = 10,
  kReasonMissingOpenDoc = 11,
  kReasonOrphanedSettings = 12,
  kReasonMissingInstallation = 13,
  kReasonNotInstalledProperly = 14,
  kReasonEmptyKey = 15,
};

struct REGCLEANUPENTRY {
  uint32_t dwKind = kCleanupRegistryItem;
  uint32_t bIsValue = 0;
  platform::RegKey hRoot = platform::kRegKeyNone;
  std::string strPath;       // key path below the root, or the file's full path
  std::string strValueName;  // values only
  uint32_t dwReason = kReasonNone;
  std::string strArgument;   // inserted into the reason's text

  bool IsFile() const { return dwKind == kCleanupFile; }
  bool IsKey() const { return dwKind == kCleanupRegistryItem && !bIsValue; }
  bool IsValue() const { return dwKind == kCleanupRegistryItem && bIsValue; }

  // Whether both name one item: the same kind, root, key path and value
  // name, or file path, compared without regard to case. The reason does
  // not count.
  bool IsSameItem(const REGCLEANUPENTRY& other) const {
    if (dwKind != other.dwKind || bIsValue != other.bIsValue) return false;
    if (IsFile()) return platform::EqualsNoCase(strPath, other.strPath);
    return hRoot == other.hRoot && platform::EqualsNoCase(strPath, other.strPath) &&
           platform::EqualsNoCase(strValueName, other.strValueName);
  }
};
