#pragma once

#include <QPixmap>

#include <string_view>

// The pictures every picker's image lists start with, by index.
enum FSStockImage : int {
  kImageFile = 0,  // a file without an icon of its own
  kImageFolder = 1,
  kImageFolderOpen = 2,
  kImageMyDocuments = 3,
  kImageMyMusic = 4,
  kImageMyPictures = 5,
  kImageWindows = 6,
  kImageMyVideos = 7,
  kImageProgramFiles = 8,
  kImageApplicationData = 9,
  kImageTemplates = 10,
  kImageDevice = 11,
  kImageDeviceOpen = 12,
  kStockImageCount = 13,
};

// A stock picture, nSize by nSize pixels.
QPixmap DrawStockImage(FSStockImage image, int nSize);
// The shell's own picture for a file: a program for ".exe", else a document.
QPixmap DrawShellFileIcon(std::string_view path, int nSize);
