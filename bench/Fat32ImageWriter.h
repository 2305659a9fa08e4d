#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes a large sparse FAT32 image with many folders and files straight
// into its on-disk structures, far faster than copying files with mtools.
// File data is left as holes unless asked for; every n-th file can be laid
// out in two pieces with a free cluster between them (fragmented files).
// The default shape is a full 4 GB card: 99,960 files of nine clusters in
// 3,000 folders, a third of the files in pieces.
class Fat32ImageWriter {
 public:
  struct Shape {
    uint64_t qwBytes = 4096ull * 1024 * 1024;
    uint32_t dwTopFolders = 60;
    uint32_t dwSubFolders = 49;      // in each top folder
    uint32_t dwFilesPerFolder = 34;  // in each subfolder
    uint32_t dwFileClusters = 9;
    uint32_t dwFragmentEvery = 3;  // 0: no file in pieces
    bool bWriteData = false;       // fill every file cluster with bytes

    // The same card made n times smaller: bytes and top folders divided
    // by n, at least one top folder, and never too small for FAT32 at its
    // 4 KB clusters (65,525 of them at least).
    Shape ScaledDown(uint32_t n) const {
      constexpr uint64_t kMinFat32Bytes = 300ull * 1024 * 1024;
      Shape small = *this;
      small.qwBytes = qwBytes / n > kMinFat32Bytes ? qwBytes / n : kMinFat32Bytes;
      small.dwTopFolders = dwTopFolders / n > 0 ? dwTopFolders / n : 1;
      return small;
    }
  };

  // false and a message when the image cannot be written.
  static bool Write(const std::string& path, const Shape& shape, std::string* error);
};
