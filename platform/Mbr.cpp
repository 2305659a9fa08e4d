/*
 * Recognises, searches and writes the partition table in sector 0 of a card, working purely on a
 * sector buffer the caller supplies. FindFatPartition relies on HasPartitionTable, which in turn
 * rules out FAT boot sectors through IsFatBootSector. Nothing here does card I/O, so a caller must
 * store the buffer itself after WriteSingle or SetType.
 */
#include "platform/Mbr.h"

#include <cstring>

#include "platform/FatLayout.h"

namespace platform {

namespace {

using namespace fatlayout;

constexpr size_t kTableOffset = 446;
constexpr size_t kEntrySize = 16;
constexpr uint8_t kStatusBootable = 0x80;

constexpr uint8_t kTypeFat12 = 0x01;
constexpr uint8_t kTypeFat16Small = 0x04;  // fewer than 65536 sectors
constexpr uint8_t kTypeFat16 = 0x06;
constexpr uint8_t kTypeFat32 = 0x0B;
constexpr uint8_t kTypeFat32Lba = 0x0C;
constexpr uint8_t kTypeFat16Lba = 0x0E;
constexpr uint32_t kSmallFat16Sectors = 65536;

// Start and end addresses in cylinder/head/sector form are not used by
// anything that reads cards today; this is the "use the LBA fields" mark.
constexpr uint8_t kChsBeyondLimit[3] = {0xFE, 0xFF, 0xFF};

// Subtracting 1 flips the lowest set bit and those below it, so the AND is zero only for a single
// set bit; zero itself is excluded first.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

bool HasSignature(const uint8_t* sector) {
  return Get16(sector + bs::kSignature) == bs::kSignatureValue;
}

const uint8_t* Entry(const uint8_t* sector, size_t index) { return sector + kTableOffset + index * kEntrySize; }

}  // namespace

bool Mbr::IsFatBootSector(const uint8_t* sector, uint32_t* bytesPerSector) {
  const bool jump = sector[bs::kJump] == 0xEB || sector[bs::kJump] == 0xE9;
  const uint16_t sectorSize = Get16(sector + bs::kBytesPerSector);
  // The signature alone proves little, since partition tables carry it too; the BPB fields must
  // also make sense. Sector sizes that pass are 512, 1024, 2048 and 4096.
  const bool valid = jump && HasSignature(sector) && IsPowerOfTwo(sectorSize) && sectorSize >= 512 &&
                     sectorSize <= 4096 && IsPowerOfTwo(sector[bs::kSectorsPerCluster]) &&
                     Get16(sector + bs::kReservedSectors) != 0 && sector[bs::kNumFats] != 0;
  // Left untouched on failure, so the caller's earlier value survives.
  if (valid && bytesPerSector) *bytesPerSector = sectorSize;
  return valid;
}

bool Mbr::HasPartitionTable(const uint8_t* sector) {
  if (!HasSignature(sector) || IsFatBootSector(sector)) return false;
  for (size_t i = 0; i < kEntryCount; ++i) {
    const uint8_t status = Entry(sector, i)[0];
    if (status != 0 && status != kStatusBootable) return false;
  }
  return true;
}

std::optional<Mbr::Partition> Mbr::FindFatPartition(const uint8_t* sector) {
  if (!HasPartitionTable(sector)) return std::nullopt;
  for (size_t i = 0; i < kEntryCount; ++i) {
    const uint8_t* entry = Entry(sector, i);
    // Fields sit at fixed offsets: entry 1 starts at byte 446 + 16 = 462, so its type is byte 466.
    Partition partition{static_cast<uint32_t>(i), entry[4], Get32(entry + 8), Get32(entry + 12)};
    if (IsFatType(partition.type) && partition.firstSector != 0 && partition.sectorCount != 0) return partition;
  }
  return std::nullopt;
}

bool Mbr::IsFatType(uint8_t type) {
  return type == kTypeFat12 || type == kTypeFat16Small || type == kTypeFat16 || type == kTypeFat32 ||
         type == kTypeFat32Lba || type == kTypeFat16Lba;
}

bool Mbr::IsLbaType(uint8_t type) { return type == kTypeFat32Lba || type == kTypeFat16Lba; }

uint8_t Mbr::TypeFor(uint32_t fatBits, uint32_t sectorCount, bool lba) {
  if (fatBits == 12) return kTypeFat12;
  if (fatBits == 32) return lba ? kTypeFat32Lba : kTypeFat32;
  if (lba) return kTypeFat16Lba;
  // 65535 sectors still get the small type, 65536 the other.
  return sectorCount < kSmallFat16Sectors ? kTypeFat16Small : kTypeFat16;
}

void Mbr::WriteSingle(uint8_t* sector, uint8_t type, uint32_t firstSector, uint32_t sectorCount) {
  uint8_t* entry = sector + kTableOffset;
  // Clears all four entries, so the unused three have zero size and FindFatPartition skips them.
  std::memset(entry, 0, kEntryCount * kEntrySize);
  std::memcpy(entry + 1, kChsBeyondLimit, sizeof kChsBeyondLimit);
  entry[4] = type;
  std::memcpy(entry + 5, kChsBeyondLimit, sizeof kChsBeyondLimit);
  Put32(entry + 8, firstSector);
  Put32(entry + 12, sectorCount);
  Put16(sector + bs::kSignature, bs::kSignatureValue);
}

// Changes the type byte alone; index must be below kEntryCount.
void Mbr::SetType(uint8_t* sector, uint32_t index, uint8_t type) {
  sector[kTableOffset + index * kEntrySize + 4] = type;
}

}  // namespace platform
