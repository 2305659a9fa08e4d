#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes a large sparse FAT32 image with many folders and files straight
// into its on-disk structures, far faster than copying files with mtools.
// File data is left as holes unless asked for; every n-th file can be laid
// out in two pieces with a free cluster between them (fragmented files).
class Fat32ImageWriter {
 public:
  struct Shape {
    uint64_t qwBytes = 2200ull * 1024 * 1024;
    uint32_t dwTopFolders = 50;
    uint32_t dwSubFolders = 40;     // in each top folder
    uint32_t dwFilesPerFolder = 50;  // in each subfolder
    uint32_t dwFileClusters = 1;
    uint32_t dwFragmentEvery = 0;  // 0: no file in pieces
    bool bWriteData = false;       // fill every file cluster with bytes
  };

  // false and a message when the image cannot be written.
  static bool Write(const std::string& path, const Shape& shape, std::string* error);
};
