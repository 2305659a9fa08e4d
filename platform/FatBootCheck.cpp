/*
 * Judges a boot sector in stages, each building on the one before: the raw fields are read into a
 * layout, the sizes that follow from them are computed, and the FAT32 rules run only when the
 * resulting cluster count makes the volume FAT32. Broken rules gather as bits, so one pass can
 * report several. The layout is handed out even when rules are broken, because the text for a
 * problem quotes its figures.
 */
#include "platform/FatBootCheck.h"

#include <fmt/format.h>

namespace platform::fatlayout {

namespace {

// v & (v - 1) clears the lowest set bit; zero would pass that test too, so it is excluded first.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }
bool IsValidBytesPerSector(uint32_t v) { return v >= 512 && v <= 4096 && IsPowerOfTwo(v); }
bool IsValidMedia(uint32_t v) { return v == 0xF0 || v >= 0xF8; }

void ReadFields(const uint8_t* s, BootLayout* b) {
  b->bytesPerSector = Get16(s + bs::kBytesPerSector);
  b->sectorsPerCluster = s[bs::kSectorsPerCluster];
  b->reservedSectors = Get16(s + bs::kReservedSectors);
  b->numFats = s[bs::kNumFats];
  b->rootEntries = Get16(s + bs::kRootEntries);
  const uint32_t total16 = Get16(s + bs::kTotalSectors16);
  b->totalSectors = total16 != 0 ? total16 : Get32(s + bs::kTotalSectors32);
  b->media = s[bs::kMedia];
  const uint32_t fat16 = Get16(s + bs::kFatSize16);
  b->fatSize16 = fat16 != 0;
  b->fatSectors = fat16 != 0 ? fat16 : Get32(s + bs::kFatSize32);
}

// The sizes derived from the fields; the problems they show.
uint32_t Derive(BootLayout* b) {
  uint32_t problems = 0;
  // Rounds up to whole sectors: 512 entries of 32 bytes fill 32 sectors of 512 bytes, and 0
  // entries give 0. The divisor must be nonzero, which CheckBootSector ensures before calling.
  b->rootDirSectors = (b->rootEntries * dir::kEntrySize + b->bytesPerSector - 1) / b->bytesPerSector;
  // Summed in 64 bits, since up to 255 copies of a 32-bit FAT size would wrap and make the
  // metadata look small.
  const uint64_t metadata = uint64_t{b->reservedSectors} + uint64_t{b->numFats} * b->fatSectors + b->rootDirSectors;
  b->dataSectors = metadata < b->totalSectors ? b->totalSectors - static_cast<uint32_t>(metadata) : 0;
  b->clusterCount = b->sectorsPerCluster != 0 ? b->dataSectors / b->sectorsPerCluster : 0;
  b->fatBits = FatBitsForClusters(b->clusterCount);
  if (b->clusterCount == 0) problems |= kNoDataArea;
  if (b->clusterCount > kMaxFat32Clusters) problems |= kTooManyClusters;
  if (b->fatBits != 32 && b->rootEntries == 0) problems |= kNoRootEntries;
  // With 4084 clusters, FAT12 needs 6129 bytes: 12 sectors of 512 hold them, 11 do not. A zero FAT
  // count or size has its own bit and is not reported twice.
  if (b->numFats != 0 && b->fatSectors != 0 &&
      FatBytesNeeded(b->clusterCount, b->fatBits) > uint64_t{b->fatSectors} * b->bytesPerSector)
    problems |= kFatTooSmall;
  return problems;
}

uint32_t CheckFat32(const uint8_t* s, BootLayout* b) {
  uint32_t problems = 0;
  b->extFlags = Get16(s + bs::kExtFlags);
  b->rootCluster = Get32(s + bs::kRootCluster);
  if (b->fatSize16) problems |= kFat32With16BitFatSize;
  // Clusters are numbered from 2, so the last one is the count plus 1.
  if (b->rootCluster < kFirstDataCluster || b->rootCluster > b->clusterCount + 1) problems |= kRootClusterOutside;
  if ((b->extFlags & bs::kMirroredFatsOff) && (b->extFlags & bs::kActiveFatMask) >= b->numFats)
    problems |= kActiveFatMissing;
  return problems;
}

}  // namespace

uint32_t CheckBootSector(const uint8_t* s, BootLayout* layout) {
  BootLayout b;
  ReadFields(s, &b);
  uint32_t problems = Get16(s + bs::kSignature) != bs::kSignatureValue ? uint32_t{kNoBootSignature} : 0u;
  // The later steps divide by the sector size, so a bad one ends the check here.
  if (!IsValidBytesPerSector(b.bytesPerSector)) {
    *layout = b;
    return problems | kBadBytesPerSector;
  }
  if (!IsPowerOfTwo(b.sectorsPerCluster)) problems |= kBadSectorsPerCluster;
  if (b.reservedSectors == 0) problems |= kNoReservedSectors;
  if (b.numFats == 0) problems |= kNoFats;
  // Sectors of 512 bytes need a multiple of 16 entries; 0 passes, and Derive rejects it for
  // FAT12/16.
  if ((b.rootEntries * dir::kEntrySize) % b.bytesPerSector != 0) problems |= kRootEntriesNotWholeSectors;
  if (b.fatSectors == 0) problems |= kNoFatSize;
  if (!IsValidMedia(b.media)) problems |= kBadMedia;
  problems |= Derive(&b);
  if (b.fatBits == 32) problems |= CheckFat32(s, &b);
  *layout = b;
  return problems;
}

std::string BootProblemText(uint32_t problems, const BootLayout& b) {
  // Isolates the lowest set bit: 0x90 gives 0x10, so missing FATs are named before the missing
  // data area.
  switch (problems & (~problems + 1)) {
    case 0:
      return "no problem";
    case kNoBootSignature:
      return "no boot sector signature (0x55AA)";
    case kBadBytesPerSector:
      return fmt::format("invalid bytes per sector ({})", b.bytesPerSector);
    case kBadSectorsPerCluster:
      return fmt::format("invalid sectors per cluster ({})", b.sectorsPerCluster);
    case kNoReservedSectors:
      return "no reserved sectors (the boot sector itself is one)";
    case kNoFats:
      return "number of FATs is 0";
    case kRootEntriesNotWholeSectors:
      return fmt::format("{} root entries do not fill whole sectors", b.rootEntries);
    case kNoFatSize:
      return "FAT size is 0";
    case kNoDataArea:
      return fmt::format("no data area in {} sectors", b.totalSectors);
    case kTooManyClusters:
      return fmt::format("too many clusters ({})", b.clusterCount);
    case kNoRootEntries:
      return fmt::format("FAT{} volume without root entries", b.fatBits);
    case kFatTooSmall:
      return fmt::format("FAT of {} sectors too small for {} clusters", b.fatSectors, b.clusterCount);
    case kBadMedia:
      return fmt::format("invalid media byte (0x{:02X})", b.media);
    case kFat32With16BitFatSize:
      return "FAT32 volume with a 16-bit FAT size";
    case kRootClusterOutside:
      return fmt::format("root directory cluster {} outside the volume", b.rootCluster);
    // Only kActiveFatMissing is left for this branch; a new problem bit needs its own case above.
    default:
      return fmt::format("active FAT {} of {} FATs", b.extFlags & bs::kActiveFatMask, b.numFats);
  }
}

}  // namespace platform::fatlayout
