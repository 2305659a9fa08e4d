#pragma once

#include <QString>

#include <cstdint>
#include <string>

class QTreeWidgetItem;

// The data of one item of a picker's tree.
struct FSTreeItem {
  enum Kind : uint32_t { kFolder = 1, kFile = 3 };

  uint32_t nKind = kFolder;
  int nImage = 0;
  int nSelectedImage = 0;
  QString strText;
  bool bFilled = false;  // the folder's children have been read
  QTreeWidgetItem* pPlaceholder = nullptr;  // gives an unread folder its expand button
  // A folder's full path and its name; for a file, its folder's path and its name.
  std::string strPath;
  std::string strName;
};
