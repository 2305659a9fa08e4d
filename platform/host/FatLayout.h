#pragma once

#include <cstddef>
#include <cstdint>

// On-card records of the FAT file systems: little-endian field access, the
// offsets of the boot sector, FSINFO and directory entry fields, and the
// reserved FAT entry values.
namespace platform::host::fat {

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
constexpr size_t kBootSignature = 2;
constexpr size_t kVolumeId = 3;
constexpr size_t kVolumeLabel = 7;
constexpr size_t kFsType = 18;
constexpr size_t kExtendedEnd = 26;

constexpr size_t kSignature = 510;
constexpr uint8_t kSignature0 = 0x55;
constexpr uint8_t kSignature1 = 0xAA;
constexpr uint8_t kExtendedBootSignature = 0x29;
constexpr size_t kOemNameLength = 8;
constexpr size_t kLabelLength = 11;
constexpr size_t kFsTypeLength = 8;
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
constexpr size_t kLfnChecksum = 13;
constexpr uint8_t kLfnLastFlag = 0x40;
constexpr uint8_t kLfnOrderMask = 0x1F;
constexpr size_t kLfnCharsPerSlot = 13;
constexpr size_t kLfnMaxSlots = 20;  // 255 characters
// Byte offsets of the 13 UTF-16 characters of a slot.
constexpr size_t kLfnCharOffsets[kLfnCharsPerSlot] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

// A directory never holds more entries than 16-bit entry indexes reach.
constexpr size_t kMaxEntries = 65536;
}  // namespace dir

// FAT entry values.
constexpr uint32_t kFreeCluster = 0;
constexpr uint32_t kFirstDataCluster = 2;
constexpr uint32_t kFat32EntryMask = 0x0FFFFFFF;
// Cluster counts that decide the FAT type, as the FAT standard defines them.
constexpr uint32_t kMaxFat12Clusters = 4084;
constexpr uint32_t kMaxFat16Clusters = 65524;
constexpr uint32_t kMaxFat32Clusters = 0x0FFFFFF5;

// The bad-cluster mark of a FAT type; values above it end a chain.
inline uint32_t BadClusterMark(int fatType) {
  return fatType == 12 ? 0xFF7u : fatType == 16 ? 0xFFF7u : 0x0FFFFFF7u;
}
// The end-of-chain value written by this driver.
inline uint32_t EndOfChainMark(int fatType) {
  return fatType == 12 ? 0xFFFu : fatType == 16 ? 0xFFFFu : 0x0FFFFFFFu;
}

}  // namespace platform::host::fat
