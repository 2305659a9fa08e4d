#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::host {

// The BIOS parameter block of a FAT volume and the geometry derived from
// it. Sector numbers are relative to the boot sector and count sectors of
// bytesPerSector bytes.
struct FatBootSector {
  uint32_t bytesPerSector = 512;
  uint32_t sectorsPerCluster = 1;
  uint32_t reservedSectors = 1;
  uint32_t numFats = 2;
  uint32_t rootEntries = 0;  // FAT12/16 only
  uint64_t totalSectors = 0;
  uint8_t media = 0xF8;
  uint32_t fatSectors = 0;  // per FAT copy
  uint32_t sectorsPerTrack = 63;
  uint32_t heads = 255;
  uint32_t hiddenSectors = 0;
  // FAT32 only.
  uint32_t extFlags = 0;
  uint32_t rootCluster = 0;
  uint32_t fsInfoSector = 0;
  uint32_t backupBootSector = 0;
  // Extended boot signature fields.
  uint32_t volumeId = 0;
  std::string volumeLabel = "NO NAME";

  // Derived.
  int fatType = 0;  // 12, 16 or 32, by cluster count
  uint32_t rootDirSectors = 0;
  uint32_t clusterCount = 0;

  uint32_t ClusterBytes() const { return bytesPerSector * sectorsPerCluster; }
  uint32_t FirstFatSector() const { return reservedSectors; }
  uint32_t FirstRootSector() const { return reservedSectors + numFats * fatSectors; }
  uint32_t FirstDataSector() const { return FirstRootSector() + rootDirSectors; }
  uint64_t ClusterSector(uint32_t cluster) const {
    return FirstDataSector() + uint64_t{cluster - 2} * sectorsPerCluster;
  }
  // The highest cluster number the volume has.
  uint32_t MaxCluster() const { return clusterCount + 1; }
  bool IsValidCluster(uint32_t cluster) const { return cluster >= 2 && cluster <= MaxCluster(); }

  // Reads and checks a boot sector of `size` bytes; false with a message
  // for a sector that does not hold a usable FAT file system.
  [[nodiscard]] static bool Parse(const uint8_t* sector, size_t size, FatBootSector* out, std::string* error);
  // Judges the boot sector Write makes as a reader would, and fills
  // rootDirSectors, clusterCount and fatType from it; false with a message
  // when no reader would take it.
  [[nodiscard]] bool Check(std::string* error);
  // Writes the boot sector for fatType into a zeroed buffer of
  // bytesPerSector bytes.
  void Write(uint8_t* sector) const;
};

}  // namespace platform::host
