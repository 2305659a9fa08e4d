/*
 * Translates between the bytes of a FAT boot sector and the fields of FatBootSector. Parse reads
 * the common fields, has Derive work out the geometry and the FAT type, and then reads the
 * extended fields, whose place depends on that type. Write does the reverse and relies on fatType
 * being set already, so fields filled in by hand go through Derive first. Refused input returns
 * false with a message, if the caller passed a string for it.
 */
#include "platform/host/FatBootSector.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "platform/FatLayout.h"

namespace platform::host {

namespace {

using namespace fatlayout;

// Jump instructions over the BPB to the boot code, and the boot code: a
// card formatted here is not bootable, so the code only halts.
constexpr uint8_t kJumpOpcode = 0xEB;
constexpr uint8_t kNop = 0x90;
constexpr uint8_t kBootCode16 = 0x3E;  // first byte after the FAT12/16 extended fields
constexpr uint8_t kBootCode32 = 0x5A;  // first byte after the FAT32 extended fields
// The jump distance 0xFD is -3, from the end of these three bytes back to hlt, so a processor
// woken by an interrupt halts again.
constexpr uint8_t kHaltLoop[] = {0xF4, 0xEB, 0xFD};  // hlt; jmp hlt
constexpr char kOemName[] = "KLEMMICK";
constexpr uint8_t kDriveNumber = 0x80;

// Clearing the lowest set bit leaves 0 for a power of two: 8 & 7 is 0, but 12 & 11 is 8. Zero
// would pass that test and is excluded first.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Strips padding at the end only; spaces inside the text stay.
std::string TrimmedText(const uint8_t* p, size_t size) {
  std::string text(reinterpret_cast<const char*>(p), size);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// Text longer than the field is cut, and no terminator is written.
void PutPadded(uint8_t* p, const std::string& text, size_t size) {
  std::memset(p, ' ', size);
  std::memcpy(p, text.data(), std::min(text.size(), size));
}

bool Refuse(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

bool FatBootSector::Parse(const uint8_t* s, size_t size, FatBootSector* out, std::string* error) {
  // The signature lies behind the other fields, so this check covers their offsets too.
  if (size < bs::kSignature + 2) return Refuse(error, "sector too small for a boot sector");
  if (Get16(s + bs::kSignature) != bs::kSignatureValue)
    return Refuse(error, fmt::format("no boot sector signature (found 0x{:02X}{:02X}, expected 0x55AA)",
                                     s[bs::kSignature], s[bs::kSignature + 1]));
  // Filled as a local copy, so *out stays untouched when a later check fails.
  FatBootSector b;
  b.bytesPerSector = Get16(s + bs::kBytesPerSector);
  if (b.bytesPerSector < 512 || b.bytesPerSector > 4096 || !IsPowerOfTwo(b.bytesPerSector))
    return Refuse(error, fmt::format("invalid bytes per sector ({})", b.bytesPerSector));
  b.sectorsPerCluster = s[bs::kSectorsPerCluster];
  // Also rules out 0, by which Derive would divide.
  if (!IsPowerOfTwo(b.sectorsPerCluster))
    return Refuse(error, fmt::format("invalid sectors per cluster ({})", b.sectorsPerCluster));
  b.reservedSectors = Get16(s + bs::kReservedSectors);
  if (b.reservedSectors == 0) return Refuse(error, "no reserved sectors (the boot sector itself is one)");
  b.numFats = s[bs::kNumFats];
  if (b.numFats == 0) return Refuse(error, "number of FATs is 0");
  b.rootEntries = Get16(s + bs::kRootEntries);
  // A 16-bit count of 0 means that the count is in the 32-bit field; the FAT size below follows
  // the same rule.
  const uint32_t total16 = Get16(s + bs::kTotalSectors16);
  b.totalSectors = total16 != 0 ? total16 : Get32(s + bs::kTotalSectors32);
  b.media = s[bs::kMedia];
  const uint32_t fat16Size = Get16(s + bs::kFatSize16);
  b.fatSectors = fat16Size != 0 ? fat16Size : Get32(s + bs::kFatSize32);
  b.sectorsPerTrack = Get16(s + bs::kSectorsPerTrack);
  b.heads = Get16(s + bs::kHeads);
  b.hiddenSectors = Get32(s + bs::kHiddenSectors);
  // Has to run before the extended fields are read: fatType tells where they are, and
  // IsValidCluster needs clusterCount.
  if (!b.Derive(error)) return false;

  size_t extended = bs::kExtended16;
  if (b.fatType == 32) {
    // The cluster count says FAT32, which keeps its FAT size in the 32-bit field alone, so the two
    // contradict each other.
    if (fat16Size != 0) return Refuse(error, "FAT32 volume with a 16-bit FAT size");
    b.extFlags = Get16(s + bs::kExtFlags);
    b.rootCluster = Get32(s + bs::kRootCluster);
    b.fsInfoSector = Get16(s + bs::kFsInfoSector);
    b.backupBootSector = Get16(s + bs::kBackupBootSector);
    if (!b.IsValidCluster(b.rootCluster))
      return Refuse(error, fmt::format("root directory cluster {} outside the volume", b.rootCluster));
    // The active FAT number counts from 0 and matters only with mirroring off; with 2 FATs, 0 and
    // 1 are valid.
    if ((b.extFlags & bs::kMirroredFatsOff) && (b.extFlags & bs::kActiveFatMask) >= b.numFats)
      return Refuse(error, fmt::format("active FAT {} of {} FATs", b.extFlags & bs::kActiveFatMask, b.numFats));
    extended = bs::kExtended32;
  }
  const uint8_t* ext = s + extended;
  if (ext[bs::kBootSignature] == bs::kExtendedBootSignature) {
    b.volumeId = Get32(ext + bs::kVolumeId);
    b.volumeLabel = TrimmedText(ext + bs::kVolumeLabel, bs::kLabelLength);
  } else {
    // Without the extended signature these bytes are no ID or label; clearing also removes the
    // default label.
    b.volumeId = 0;
    b.volumeLabel.clear();
  }
  *out = b;
  return true;
}

bool FatBootSector::Derive(std::string* error) {
  if (totalSectors == 0) return Refuse(error, "total sector count is 0");
  if (fatSectors == 0) return Refuse(error, "FAT size is 0");
  // Rounds up to whole sectors: with 512-byte sectors, 512 entries of 32 bytes take 32 sectors and
  // 513 take 33. No entries, as on FAT32, give 0.
  rootDirSectors = (rootEntries * dir::kEntrySize + bytesPerSector - 1) / bytesPerSector;
  // Summed in 64 bits, since the FAT count times a 32-bit FAT size can exceed 32 bits.
  const uint64_t metadata = uint64_t{reservedSectors} + uint64_t{numFats} * fatSectors + rootDirSectors;
  if (metadata >= totalSectors)
    return Refuse(error, fmt::format("no data area: {} sectors of metadata in {} sectors", metadata, totalSectors));
  // Sectors left over after the last whole cluster belong to no cluster.
  const uint64_t clusters = (totalSectors - metadata) / sectorsPerCluster;
  if (clusters == 0) return Refuse(error, "the data area holds no cluster");
  // Checked before the count is narrowed to 32 bits.
  if (clusters > kMaxFat32Clusters) return Refuse(error, fmt::format("too many clusters ({})", clusters));
  clusterCount = static_cast<uint32_t>(clusters);
  fatType = FatBitsForClusters(clusterCount);
  if (fatType != 32 && rootEntries == 0) return Refuse(error, fmt::format("FAT{} volume without root entries", fatType));
  // Two FAT entries come before that of the first cluster. For 2000 clusters on FAT12, 2002 * 12 /
  // 8 is 3003, plus one is 3004 bytes, so six 512-byte sectors are enough and five are not.
  const uint64_t fatBytesNeeded = (uint64_t{clusterCount} + 2) * static_cast<uint32_t>(fatType) / 8 + 1;
  if (fatBytesNeeded > uint64_t{fatSectors} * bytesPerSector)
    return Refuse(error, fmt::format("FAT of {} sectors too small for {} clusters", fatSectors, clusterCount));
  return true;
}

// Leaves the fields that the FAT type does not use alone, which is why the buffer must come
// zeroed.
void FatBootSector::Write(uint8_t* s) const {
  const bool fat32 = fatType == 32;
  s[bs::kJump] = kJumpOpcode;
  // The distance counts from the end of the two-byte jump: 0x3E - 2 = 0x3C, or 0x5A - 2 = 0x58 for
  // FAT32.
  s[bs::kJump + 1] = static_cast<uint8_t>((fat32 ? kBootCode32 : kBootCode16) - 2);
  s[bs::kJump + 2] = kNop;
  std::memcpy(s + bs::kOemName, kOemName, bs::kOemNameLength);
  Put16(s + bs::kBytesPerSector, bytesPerSector);
  s[bs::kSectorsPerCluster] = static_cast<uint8_t>(sectorsPerCluster);
  Put16(s + bs::kReservedSectors, reservedSectors);
  s[bs::kNumFats] = static_cast<uint8_t>(numFats);
  Put16(s + bs::kRootEntries, fat32 ? 0 : rootEntries);
  // Only one of the two total fields is filled, as Parse expects: on FAT16, 65535 sectors go into
  // the 16-bit field and 65536 into the 32-bit one.
  const bool small = !fat32 && totalSectors <= 0xFFFF;
  Put16(s + bs::kTotalSectors16, small ? static_cast<uint32_t>(totalSectors) : 0);
  s[bs::kMedia] = media;
  // Parse refuses a FAT32 volume with a value here.
  Put16(s + bs::kFatSize16, fat32 ? 0 : fatSectors);
  Put16(s + bs::kSectorsPerTrack, sectorsPerTrack);
  Put16(s + bs::kHeads, heads);
  Put32(s + bs::kHiddenSectors, hiddenSectors);
  Put32(s + bs::kTotalSectors32, small ? 0 : static_cast<uint32_t>(totalSectors));
  if (fat32) {
    Put32(s + bs::kFatSize32, fatSectors);
    Put16(s + bs::kExtFlags, extFlags);
    Put16(s + bs::kFsVersion, 0);
    Put32(s + bs::kRootCluster, rootCluster);
    Put16(s + bs::kFsInfoSector, fsInfoSector);
    Put16(s + bs::kBackupBootSector, backupBootSector);
  }
  uint8_t* ext = s + (fat32 ? bs::kExtended32 : bs::kExtended16);
  ext[bs::kDriveNumber] = kDriveNumber;
  ext[bs::kBootSignature] = bs::kExtendedBootSignature;
  Put32(ext + bs::kVolumeId, volumeId);
  PutPadded(ext + bs::kVolumeLabel, volumeLabel, bs::kLabelLength);
  // Informative text; Parse ignores it and goes by the cluster count.
  PutPadded(ext + bs::kFsType, fat32 ? "FAT32" : fatType == 16 ? "FAT16" : "FAT12", bs::kFsTypeLength);
  // Lands where the jump at the start of the sector leads.
  std::memcpy(ext + bs::kExtendedEnd, kHaltLoop, sizeof kHaltLoop);
  s[bs::kSignature] = bs::kSignature0;
  s[bs::kSignature + 1] = bs::kSignature1;
}

}  // namespace platform::host
