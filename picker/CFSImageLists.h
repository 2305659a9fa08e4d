#pragma once

#include <QPixmap>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picker/treelet_export.h"

// The image lists every picker tree of the process shares: two parallel
// lists (16 by 16 and 32 by 32) that start with the stock pictures and
// grow by the file icons met at run time, the paths of the special folders
// and the cache of file icons by extension. Created with the first tree,
// released when the application object ends. Interface thread only.
class TREELET_EXPORT CFSImageLists {
 public:
  static constexpr int kSmallSize = 16;
  static constexpr int kLargeSize = 32;

  static CFSImageLists& Get();
  static bool Exists();

  int GetImageCount() const { return static_cast<int>(m_small.size()); }
  // An image of the small or the large list; a null pixmap for a bad index.
  QPixmap GetImage(int nIndex, bool bSmall) const;

  // The closed and open images of the folder at path (FSInitParam flags).
  std::pair<int, int> GetFolderImages(std::string_view path, uint32_t dwFlags) const;
  // The image of the file at path, added to the lists when its icon is new.
  int GetFileImage(std::string_view path, uint32_t dwFlags);

 private:
  CFSImageLists();

  int Add(const QPixmap& small, const QPixmap& large);
  int GetFileImage(std::string_view path, uint32_t dwFlags, int nShortcutHops);
  int AddShellIcon(std::string_view path, std::string_view extension, uint32_t dwFlags);
  [[nodiscard]] static bool ExtractIcon(std::string_view file, int nIndex, QPixmap* small, QPixmap* large);

  std::vector<QPixmap> m_small;
  std::vector<QPixmap> m_large;
  // Special folders in the order they are matched, with their images.
  std::vector<std::pair<std::string, int>> m_specialFolders;
  // Extension (exact case) to image index.
  std::map<std::string, int> m_extensionCache;
};
