#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

// The master boot record of a storage card: a partition table of four
// 16-byte entries at byte 446 of sector 0, closed by the signature 0x55AA.
//   entry +0 status (0x00 or 0x80)   +4 partition type
//         +8 first sector (LBA)      +12 sector count
// Sector numbers count device sectors.
class Mbr {
 public:
  static constexpr size_t kSize = 512;
  static constexpr size_t kEntryCount = 4;

  struct Partition {
    uint32_t index = 0;  // 0..3, the entry's place in the table
    uint8_t type = 0;
    uint32_t firstSector = 0;
    uint32_t sectorCount = 0;
  };

  // Whether the first 512 bytes of a sector start a FAT volume (jump
  // instruction, a plausible BPB and the signature); such a sector is a
  // boot sector, never a partition table. bytesPerSector receives the
  // BPB's sector size.
  static bool IsFatBootSector(const uint8_t* sector, uint32_t* bytesPerSector = nullptr);

  // Whether sector 0 holds a partition table: the signature, status bytes
  // of 0x00 or 0x80, and no FAT boot sector.
  static bool HasPartitionTable(const uint8_t* sector);

  // The first entry with a FAT partition type, a nonzero start and a
  // nonzero size; nullopt when there is none or no table.
  [[nodiscard]] static std::optional<Partition> FindFatPartition(const uint8_t* sector);

  static bool IsFatType(uint8_t type);

  // The partition type that announces a FAT volume of fatBits (12, 16, 32)
  // and the given size; lba keeps the LBA form of an existing entry.
  static uint8_t TypeFor(uint32_t fatBits, uint32_t sectorCount, bool lba);
  static bool IsLbaType(uint8_t type);

  // Writes a table with one partition (entry 0, not bootable) into a
  // zero-filled 512-byte sector.
  static void WriteSingle(uint8_t* sector, uint8_t type, uint32_t firstSector, uint32_t sectorCount);
  static void SetType(uint8_t* sector, uint32_t index, uint8_t type);
};

}  // namespace platform
