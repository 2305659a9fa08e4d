#pragma once

#include <QPixmap>

// The program's own pictures, drawn at any size so that normal and
// high-resolution screens get crisp icons from the same code.
enum class UiIcon {
  // Message boxes and report rows.
  kInformation,
  kSuccess,
  kWarning,
  kError,
  kTool,
  kFile,
  kFolder,
  kRegistryKey,
  kRegistryValue,
  // Button roles.
  kArrowRight,
  kArrowLeft,
  kCheck,
  kCross,
  kDoubleCheck,
  kDoubleCross,
  kRefresh,
  kReport,
  kLegend,
  kBlocks,
  kDelete,
  // Modules, in the launcher's list order.
  kFragmentation,
  kDefragment,
  kSlack,
  kFormat,
  kDatabases,
  kDuplicates,
  kBadLinks,
  kLargeFiles,
  kLargeFolders,
  kNotifications,
  kCleanup,
  kRegistryCleanup,
};

// The icon at size x size pixels; bPressed darkens it for a pressed button.
QPixmap DrawUiIcon(UiIcon icon, int nSize, bool bPressed = false);
