#pragma once

#include <QString>

#include "picker/treelet_export.h"

// How a picker's tree reports back to the box that owns it.
class TREELET_EXPORT IParentNotify {
 public:
  virtual ~IParentNotify() = default;
  virtual void FolderSelected(const QString& path) = 0;
  virtual void FileSelected(const QString& path) = 0;
  virtual void HideTree() = 0;
};
