/*
 * Turns a FAT boot sector into a FatBootSector and back. Parse leaves the judgement and the
 * derived geometry to CheckBootSector, reads the remaining fields itself and fills the result only
 * on success. Write does the reverse for the type in fatType, without checks. Check joins the two:
 * it writes a sector, parses it and takes over the derived values, so fatType and the basic fields
 * must be set before it runs.
 */
#include "platform/host/cardfat/FatBootSector.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "platform/FatBootCheck.h"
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
constexpr uint8_t kHaltLoop[] = {0xF4, 0xEB, 0xFD};  // hlt; jmp hlt
constexpr char kOemName[] = "KLEMMICK";
constexpr uint8_t kDriveNumber = 0x80;

std::string TrimmedText(const uint8_t* p, size_t size) {
  std::string text(reinterpret_cast<const char*>(p), size);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// Text longer than size is cut, and no terminating zero is written; with size 8, "FAT16" gets
// three spaces. TrimmedText takes the padding off again.
void PutPadded(uint8_t* p, const std::string& text, size_t size) {
  std::memset(p, ' ', size);
  std::memcpy(p, text.data(), std::min(text.size(), size));
}

[[nodiscard]] bool Refuse(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

bool FatBootSector::Parse(const uint8_t* s, size_t size, FatBootSector* out, std::string* error) {
  // CheckBootSector is given no size, so the length is tested here, up to the last signature byte.
  if (size < bs::kSignature + 2) return Refuse(error, "sector too small for a boot sector");
  BootLayout layout;
  const uint32_t problems = CheckBootSector(s, &layout);
  if (problems != 0) return Refuse(error, BootProblemText(problems, layout));
  FatBootSector b;
  b.bytesPerSector = layout.bytesPerSector;
  b.sectorsPerCluster = layout.sectorsPerCluster;
  b.reservedSectors = layout.reservedSectors;
  b.numFats = layout.numFats;
  b.rootEntries = layout.rootEntries;
  b.totalSectors = layout.totalSectors;
  b.media = layout.media;
  b.fatSectors = layout.fatSectors;
  b.sectorsPerTrack = Get16(s + bs::kSectorsPerTrack);
  b.heads = Get16(s + bs::kHeads);
  b.hiddenSectors = Get32(s + bs::kHiddenSectors);
  b.fatType = layout.fatBits;
  b.rootDirSectors = layout.rootDirSectors;
  b.clusterCount = layout.clusterCount;

  size_t extended = bs::kExtended16;
  if (b.fatType == 32) {
    b.extFlags = layout.extFlags;
    b.rootCluster = layout.rootCluster;
    b.fsInfoSector = Get16(s + bs::kFsInfoSector);
    b.backupBootSector = Get16(s + bs::kBackupBootSector);
    extended = bs::kExtended32;
  }
  const uint8_t* ext = s + extended;
  if (ext[bs::kBootSignature] == bs::kExtendedBootSignature) {
    b.volumeId = Get32(ext + bs::kVolumeId);
    b.volumeLabel = TrimmedText(ext + bs::kVolumeLabel, bs::kLabelLength);
  } else {
    // Without the extended signature these fields are not to be relied on, and the label has to be
    // cleared because it starts out as "NO NAME".
    b.volumeId = 0;
    b.volumeLabel.clear();
  }
  *out = b;
  return true;
}

bool FatBootSector::Check(std::string* error) {
  // Write is not told the buffer's length, so bytesPerSector must already reach past the
  // signature.
  std::vector<uint8_t> sector(bytesPerSector, 0);
  Write(sector.data());
  FatBootSector parsed;
  if (!Parse(sector.data(), sector.size(), &parsed, error)) return false;
  rootDirSectors = parsed.rootDirSectors;
  clusterCount = parsed.clusterCount;
  // Write laid the sector out by the old fatType; the type found by parsing may differ and then
  // replaces it.
  fatType = parsed.fatType;
  return true;
}

void FatBootSector::Write(uint8_t* s) const {
  const bool fat32 = fatType == 32;
  s[bs::kJump] = kJumpOpcode;
  // A short jump counts from the end of its own two bytes: 0x3E - 2 = 0x3C leads to the boot code
  // on FAT12/16, 0x5A - 2 = 0x58 on FAT32.
  s[bs::kJump + 1] = static_cast<uint8_t>((fat32 ? kBootCode32 : kBootCode16) - 2);
  s[bs::kJump + 2] = kNop;
  std::memcpy(s + bs::kOemName, kOemName, bs::kOemNameLength);
  Put16(s + bs::kBytesPerSector, bytesPerSector);
  s[bs::kSectorsPerCluster] = static_cast<uint8_t>(sectorsPerCluster);
  Put16(s + bs::kReservedSectors, reservedSectors);
  s[bs::kNumFats] = static_cast<uint8_t>(numFats);
  Put16(s + bs::kRootEntries, fat32 ? 0 : rootEntries);
  // On FAT12/16 up to 65535 sectors go in the 16-bit field and the 32-bit one is zero; from 65536
  // on, and on FAT32 for any size, it is the other way round.
  const bool small = !fat32 && totalSectors <= 0xFFFF;
  Put16(s + bs::kTotalSectors16, small ? static_cast<uint32_t>(totalSectors) : 0);
  s[bs::kMedia] = media;
  Put16(s + bs::kFatSize16, fat32 ? 0 : fatSectors);
  Put16(s + bs::kSectorsPerTrack, sectorsPerTrack);
  Put16(s + bs::kHeads, heads);
  Put32(s + bs::kHiddenSectors, hiddenSectors);
  Put32(s + bs::kTotalSectors32, small ? 0 : static_cast<uint32_t>(totalSectors));
  // FAT32 keeps these where FAT12/16 has its extended fields, so they are written for FAT32 alone
  // and its extended fields follow further on.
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
  PutPadded(ext + bs::kFsType, fat32 ? "FAT32" : fatType == 16 ? "FAT16" : "FAT12", bs::kFsTypeLength);
  // Has to land where the jump at the start leads, right after the extended fields.
  std::memcpy(ext + bs::kExtendedEnd, kHaltLoop, sizeof kHaltLoop);
  // The signature has a fixed offset; it does not move to the end of a larger sector.
  s[bs::kSignature] = bs::kSignature0;
  s[bs::kSignature + 1] = bs::kSignature1;
}

}  // namespace platform::host
