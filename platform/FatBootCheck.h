#pragma once

#include <cstdint>
#include <string>

#include "platform/FatLayout.h"

// The one judgement of a boot sector that the FAT engine and the card's
// volume driver share: what layout its BPB gives and which rules it
// breaks. A volume that breaks any of them is neither read nor written by
// either, so a card never opens as a folder and is refused by the engine,
// or the reverse. Each reader adds only what it needs of the device (the
// engine reads in the device's own sector size).
namespace platform::fatlayout {

// The layout a BPB gives, in the volume's own sectors.
struct BootLayout {
  uint32_t bytesPerSector = 0;
  uint32_t sectorsPerCluster = 0;
  uint32_t reservedSectors = 0;
  uint32_t numFats = 0;
  uint32_t rootEntries = 0;
  uint32_t totalSectors = 0;
  uint8_t media = 0;
  uint32_t fatSectors = 0;  // per FAT copy, the 16-bit field unless it is 0
  bool fatSize16 = false;   // the 16-bit FAT size field was used
  // Derived: 0 where the fields give none.
  uint32_t rootDirSectors = 0;
  uint32_t dataSectors = 0;
  uint32_t clusterCount = 0;
  int fatBits = 12;  // by the cluster count
  // FAT32 only.
  uint32_t extFlags = 0;
  uint32_t rootCluster = 0;
};

// One bit per broken rule.
enum BootProblem : uint32_t {
  kNoBootSignature = 1u << 0,
  kBadBytesPerSector = 1u << 1,  // nothing measured in sectors is judged then
  kBadSectorsPerCluster = 1u << 2,
  kNoReservedSectors = 1u << 3,  // the boot sector itself is one
  kNoFats = 1u << 4,
  kRootEntriesNotWholeSectors = 1u << 5,
  kNoFatSize = 1u << 6,
  kNoDataArea = 1u << 7,  // the metadata fills the volume, or no cluster fits after it
  kTooManyClusters = 1u << 8,
  kNoRootEntries = 1u << 9,  // FAT12/16
  kFatTooSmall = 1u << 10,   // the FAT has no entry for every cluster
  kBadMedia = 1u << 11,
  kFat32With16BitFatSize = 1u << 12,
  kRootClusterOutside = 1u << 13,
  kActiveFatMissing = 1u << 14,  // FAT32 with mirroring off names a FAT it lacks
};

// Reads the BPB of the first 512 bytes of a boot sector into *layout and
// returns the rules it breaks, 0 for a usable volume.
[[nodiscard]] uint32_t CheckBootSector(const uint8_t* sector, BootLayout* layout);

// A sentence for the lowest problem bit set, naming the figures.
std::string BootProblemText(uint32_t problems, const BootLayout& layout);

// The bytes of FAT a volume's clusters need: entries 0 and 1 and one per
// cluster, the last byte counted once it holds any part of an entry.
constexpr uint64_t FatBytesNeeded(uint64_t clusters, int fatBits) {
  return ((clusters + kFirstDataCluster) * static_cast<uint32_t>(fatBits) + 7) / 8;
}

}  // namespace platform::fatlayout
