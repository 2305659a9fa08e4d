// Partition tables of storage cards: telling them from boot sectors and
// finding the FAT partition.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>

#include "platform/Mbr.h"

namespace platform {
namespace {

using Sector = std::array<uint8_t, 512>;

// Entries start at byte 446 and take 16 bytes each, so index must be 0 to 3: the fourth ends at
// 510, where the signature begins. Each call also signs the sector, so a test that wants an
// unsigned one has to damage the signature afterwards.
void PutEntry(Sector& s, int index, uint8_t status, uint8_t type, uint32_t first, uint32_t count) {
  uint8_t* e = s.data() + 446 + 16 * index;
  e[0] = status;
  e[4] = type;
  // Copied bytewise because the fields are not aligned: in entry 0 the first sector lands at byte
  // 454. The bytes keep the host's order, which matches the table only on a little-endian host.
  std::memcpy(e + 8, &first, 4);
  std::memcpy(e + 12, &count, 4);
  s[510] = 0x55;
  s[511] = 0xAA;
}

// The start of a FAT16 boot sector as mkfs.fat writes it.
Sector BootSector(uint16_t bytesPerSector) {
  Sector s{};
  s[0] = 0xEB;
  s[1] = 0x3C;
  s[2] = 0x90;
  std::memcpy(s.data() + 11, &bytesPerSector, 2);
  s[13] = 4;  // sectors per cluster
  s[14] = 1;  // reserved sectors
  s[16] = 2;  // FATs
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

TEST(MbrTest, FindsTheFirstFatPartition) {
  struct Case {
    const char* what;
    Sector sector;
    std::optional<uint32_t> index;  // of the partition found
  };
  Sector fat16{};
  PutEntry(fat16, 0, 0x80, 0x06, 63, 1000);
  Sector linuxFirst{};
  PutEntry(linuxFirst, 0, 0x00, 0x83, 63, 1000);
  PutEntry(linuxFirst, 1, 0x00, 0x0C, 2048, 5000);
  // Entry 0 has a FAT type but no sectors, and entry 1 is all zero. The expected 2 is thus the
  // slot in the table, not a count of the partitions met.
  Sector emptyEntry{};
  PutEntry(emptyEntry, 0, 0x00, 0x0B, 0, 0);
  PutEntry(emptyEntry, 2, 0x00, 0x0E, 100, 50);
  Sector badStatus{};
  PutEntry(badStatus, 0, 0x12, 0x06, 63, 1000);
  Sector unsigned_{};
  PutEntry(unsigned_, 0, 0x00, 0x06, 63, 1000);
  unsigned_[511] = 0;
  // A boot sector whose boot code happens to look like a table entry.
  Sector boot = BootSector(512);
  // The entry and signature are as valid as in fat16, so only the jump and the fields at the start
  // of the sector can rule it out.
  PutEntry(boot, 0, 0x00, 0x06, 63, 1000);

  const Case cases[] = {
      {"FAT16 at 63", fat16, 0},
      {"Linux then FAT32 LBA", linuxFirst, 1},
      {"empty entry skipped", emptyEntry, 2},
      {"status byte not 0/0x80", badStatus, std::nullopt},
      {"no signature", unsigned_, std::nullopt},
      {"boot sector", boot, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = Mbr::FindFatPartition(c.sector.data());
    // Stops the test on a mismatch, so *c.index below is read only when it holds a value.
    ASSERT_EQ(found.has_value(), c.index.has_value()) << c.what;
    if (found) {
      EXPECT_EQ(found->index, *c.index) << c.what;
    }
  }
  const auto partition = Mbr::FindFatPartition(fat16.data());
  EXPECT_EQ(partition->type, 0x06);
  EXPECT_EQ(partition->firstSector, 63u);
  EXPECT_EQ(partition->sectorCount, 1000u);
  EXPECT_TRUE(Mbr::HasPartitionTable(linuxFirst.data()));
  EXPECT_FALSE(Mbr::HasPartitionTable(boot.data()));
}

TEST(MbrTest, BootSectorsGiveTheirSectorSize) {
  uint32_t size = 0;
  EXPECT_TRUE(Mbr::IsFatBootSector(BootSector(4096).data(), &size));
  EXPECT_EQ(size, 4096u);
  // 1000 is not a power of two, so it cannot be a sector size, although jump and signature are
  // right.
  EXPECT_FALSE(Mbr::IsFatBootSector(BootSector(1000).data()));
  Sector noJump = BootSector(512);
  noJump[0] = 0;
  EXPECT_FALSE(Mbr::IsFatBootSector(noJump.data()));
}

TEST(MbrTest, WrittenTableReadsBackAndTypesFollowTheFatType) {
  Sector s{};
  // 63 + 65473 = 65536, so the partition ends exactly at that sector. Its own count is still below
  // 65536, which gives type 0x04; at 65536 sectors the same FAT16 becomes 0x06, as checked below.
  Mbr::WriteSingle(s.data(), Mbr::TypeFor(16, 65473, false), 63, 65473);
  const auto found = Mbr::FindFatPartition(s.data());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->type, 0x04);
  EXPECT_EQ(found->firstSector, 63u);
  EXPECT_EQ(found->sectorCount, 65473u);
  Mbr::SetType(s.data(), 0, 0x0C);
  EXPECT_EQ(Mbr::FindFatPartition(s.data())->type, 0x0C);

  EXPECT_EQ(Mbr::TypeFor(12, 4000, false), 0x01);
  EXPECT_EQ(Mbr::TypeFor(16, 65536, false), 0x06);
  // The last argument selects the LBA types: 0x06 turns into 0x0E and, for FAT32, 0x0B into 0x0C.
  EXPECT_EQ(Mbr::TypeFor(16, 65536, true), 0x0E);
  EXPECT_EQ(Mbr::TypeFor(32, 200000, false), 0x0B);
  EXPECT_EQ(Mbr::TypeFor(32, 200000, true), 0x0C);
}

}  // namespace
}  // namespace platform
