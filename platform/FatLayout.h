#pragma once

#include <cstddef>
#include <cstdint>

// On-card records of the FAT file systems, as the card holds them: little-
// endian field access, the offsets of the boot sector, FSINFO and directory
// entry fields, the cluster counts that decide the FAT type and the reserved
// FAT entry values. The FAT engine and the host's volume driver both read
// cards through this one description; they never call each other.
namespace platform::fatlayout {

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Boot sector (BPB) offsets.
namespace bs {
constexpr size_t kJump = 0;
constexpr size_t kOemName = 3;
constexpr size_t kBytesPerSector = 11;
constexpr size_t kSectorsPerCluster = 13;
constexpr size_t kReservedSectors = 14;
constexpr size_t kNumFats = 16;
constexpr size_t kRootEntries = 17;
constexpr size_t kTotalSectors16 = 19;
constexpr size_t kMedia = 21;
constexpr size_t kFatSize16 = 22;
constexpr size_t kSectorsPerTrack = 24;
constexpr size_t kHeads = 26;
constexpr size_t kHiddenSectors = 28;
constexpr size_t kTotalSectors32 = 32;
// FAT32 only.
constexpr size_t kFatSize32 = 36;
constexpr size_t kExtFlags = 40;
constexpr size_t kFsVersion = 42;
constexpr size_t kRootCluster = 44;
constexpr size_t kFsInfoSector = 48;
constexpr size_t kBackupBootSector = 50;
// The extended fields start here on FAT12/16 and here on FAT32.
constexpr size_t kExtended16 = 36;
constexpr size_t kExtended32 = 64;
// Offsets within the extended fields.
constexpr size_t kDriveNumber = 0;
constexpr size_t kReserved1 = 1;
constexpr size_t kBootSignature = 2;
constexpr size_t kVolumeId = 3;
constexpr size_t kVolumeLabel = 7;
constexpr size_t kFsType = 18;
constexpr size_t kExtendedEnd = 26;

constexpr size_t kSignature = 510;
constexpr uint8_t kSignature0 = 0x55;
constexpr uint8_t kSignature1 = 0xAA;
constexpr uint16_t kSignatureValue = 0xAA55;  // the two bytes read as one little-endian word
constexpr uint8_t kExtendedBootSignature = 0x29;
constexpr size_t kOemNameLength = 8;
constexpr size_t kLabelLength = 11;
constexpr size_t kFsTypeLength = 8;

// BPB_ExtFlags (FAT32): with the mirror bit set only one FAT is active.
constexpr uint32_t kMirroredFatsOff = 0x80;
constexpr uint32_t kActiveFatMask = 0x0F;
}  // namespace bs

// FSINFO sector (FAT32).
namespace fsinfo {
constexpr size_t kLeadSignature = 0;
constexpr size_t kStructSignature = 484;
constexpr size_t kFreeCount = 488;
constexpr size_t kNextFree = 492;
constexpr size_t kTrailSignature = 508;
constexpr uint32_t kLeadValue = 0x41615252;
constexpr uint32_t kStructValue = 0x61417272;
constexpr uint32_t kTrailValue = 0xAA550000;
}  // namespace fsinfo

// Directory entries, short (8.3) and long-name slots.
namespace dir {
constexpr size_t kEntrySize = 32;
constexpr size_t kName = 0;  // 11 bytes: 8 base + 3 extension, space padded
constexpr size_t kNameLength = 11;
constexpr size_t kBaseLength = 8;
constexpr size_t kExtLength = 3;
constexpr size_t kAttributes = 11;
constexpr size_t kCaseFlags = 12;
constexpr size_t kCreateTenths = 13;  // 10 ms units, 0..199
constexpr size_t kCreateTime = 14;
constexpr size_t kCreateDate = 16;
constexpr size_t kAccessDate = 18;
constexpr size_t kClusterHigh = 20;
constexpr size_t kWriteTime = 22;
constexpr size_t kWriteDate = 24;
constexpr size_t kClusterLow = 26;
constexpr size_t kFileSize = 28;

constexpr uint8_t kEndMarker = 0x00;
constexpr uint8_t kDeletedMarker = 0xE5;
constexpr uint8_t kMaxCreateTenths = 199;

constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kAttrLongNameMask = 0x3F;

constexpr uint8_t kCaseLowerBase = 0x08;
constexpr uint8_t kCaseLowerExt = 0x10;

// Long-name slot fields.
constexpr size_t kLfnOrder = 0;
constexpr size_t kLfnName1 = 1;  // 5 UTF-16 characters
constexpr size_t kLfnType = 12;
constexpr size_t kLfnChecksum = 13;
constexpr size_t kLfnName2 = 14;  // 6 characters
constexpr size_t kLfnCluster = 26;
constexpr size_t kLfnName3 = 28;  // 2 characters
constexpr size_t kLfnName1Chars = 5;
constexpr size_t kLfnName2Chars = 6;
constexpr size_t kLfnName3Chars = 2;
constexpr uint8_t kLfnLastFlag = 0x40;
constexpr uint8_t kLfnOrderMask = 0x3F;  // the bits below the last-slot flag
constexpr size_t kLfnCharsPerSlot = 13;
constexpr size_t kLfnMaxSlots = 20;  // 255 characters
// Byte offsets of the 13 UTF-16 characters of a slot.
constexpr size_t kLfnCharOffsets[kLfnCharsPerSlot] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
// A name shorter than its slots ends with one NUL, then padding.
constexpr uint16_t kLfnNameEnd = 0x0000;
constexpr uint16_t kLfnPadding = 0xFFFF;

// A directory never holds more entries than 16-bit entry indexes reach.
constexpr size_t kMaxEntries = 65536;

// The checksum of an 11-byte short name that its long-name slots carry.
inline uint8_t ShortNameChecksum(const uint8_t* name) {
  uint8_t sum = 0;
  for (size_t i = 0; i < kNameLength; ++i) sum = static_cast<uint8_t>(((sum & 1) ? 0x80 : 0) + (sum >> 1) + name[i]);
  return sum;
}
}  // namespace dir

// FAT entry values.
constexpr uint32_t kFreeCluster = 0;
constexpr uint32_t kFirstDataCluster = 2;
constexpr uint32_t kFat12EntryMask = 0x0FFF;
constexpr uint32_t kFat16EntryMask = 0xFFFF;
constexpr uint32_t kFat32EntryMask = 0x0FFFFFFF;
// FAT entry 1 carries the volume's health on FAT16 and FAT32 (FAT12 has
// none): the clean-shutdown bit and the no-I/O-error bit.
constexpr uint32_t kHealthEntry = 1;
constexpr uint32_t kFat16CleanShutdown = 0x8000;
constexpr uint32_t kFat16NoIoErrors = 0x4000;
constexpr uint32_t kFat32CleanShutdown = 0x08000000;
constexpr uint32_t kFat32NoIoErrors = 0x04000000;

// The cluster count alone decides the FAT type: a volume of up to 4084
// clusters is FAT12, one of up to 65524 FAT16, a larger one FAT32.
constexpr uint32_t kMaxFat12Clusters = 4084;
constexpr uint32_t kMaxFat16Clusters = 65524;
constexpr uint32_t kMaxFat32Clusters = 0x0FFFFFF5;

// 12, 16 or 32: the FAT type of a volume of `clusters` data clusters.
constexpr int FatBitsForClusters(uint64_t clusters) {
  return clusters <= kMaxFat12Clusters ? 12 : clusters <= kMaxFat16Clusters ? 16 : 32;
}

// The bad-cluster mark of a FAT type; values above it end a chain.
constexpr uint32_t BadClusterMark(int fatBits) {
  return fatBits == 12 ? 0xFF7u : fatBits == 16 ? 0xFFF7u : 0x0FFFFFF7u;
}
// The end-of-chain value written to a FAT; any value above the bad-cluster
// mark ends a chain on reading.
constexpr uint32_t EndOfChainMark(int fatBits) {
  return fatBits == 12 ? 0xFFFu : fatBits == 16 ? 0xFFFFu : 0x0FFFFFFFu;
}
// FAT entry 0: the media byte in the low byte, every other bit set.
constexpr uint32_t MediaEntry(int fatBits, uint8_t media) { return (EndOfChainMark(fatBits) & ~0xFFu) | media; }

}  // namespace platform::fatlayout
