/*
 * Formats image files on the host through a block device and judges the result by reading it back
 * independently. The parameterized test lays out each table row, runs the file system check before
 * and after files are added, then mounts the volume and compares its boot sector with the options.
 * The other tests start from an image filled with 0xAA, so any byte the formatter touches, or
 * wrongly leaves, can be seen. In each test the formatted device is closed before the outside
 * check opens the image.
 */
#include "platform/host/cardfat/FatFormatter.h"

#include <gtest/gtest.h>

#include "platform/ErrorCodes.h"
#include "platform/FatLayout.h"
#include "platform/LastError.h"
#include "platform/host/blockdevice/BlockDevice.h"
#include "platform/host/cardfat/FatFileSystem.h"
#include "platform/host/description/DeviceDescription.h"
#include "tests/FatImageTools.h"

namespace {

using namespace platform;
using namespace platform::host;

constexpr uint64_t kMB = 1 << 20;

// A zero in sectorsPerCluster or rootEntries leaves the choice to the formatter. The test then
// skips the cluster size comparison, and expects at least 512 root entries on FAT12 and FAT16.
struct FormatCase {
  const char* name;
  uint64_t bytes;
  uint32_t sectorSize;
  int fatType;
  uint32_t sectorsPerCluster;
  bool backupFat;
  uint32_t rootEntries;
};

const FormatCase kFormats[] = {
    {"Fat12Default", 2 * kMB, 512, 12, 0, true, 0},
    {"Fat12OneFatOddRoot", 1 * kMB, 512, 12, 4, false, 100},
    {"Fat16Default", 16 * kMB, 512, 16, 0, true, 0},
    {"Fat16Clusters4OneFat", 16 * kMB, 512, 16, 4, false, 1024},
    {"Fat16Sector1024", 16 * kMB, 1024, 16, 2, true, 0},
    {"Fat32Default", 64 * kMB, 512, 32, 0, true, 0},
    {"Fat32OneFat", 40 * kMB, 512, 32, 1, false, 0},
    {"Fat32Sector4096", 300 * kMB, 4096, 32, 1, true, 0},
};

std::string CaseName(const testing::TestParamInfo<FormatCase>& info) { return info.param.name; }

class FatFormatterTest : public testing::TestWithParam<FormatCase> {
 protected:
  fatimage::TempFolder m_folder;
  // Initialized from m_folder, so it must stay declared after it.
  std::string m_image = m_folder.File("card.img");
};

TEST_P(FatFormatterTest, PassesFsckAndTakesMtoolsWrites) {
  const FormatCase& c = GetParam();
  fatimage::MakeSparseFile(m_image, c.bytes);
  std::string error;
  {
    // The inner scope destroys the device before the check and the write helpers open the same
    // image.
    auto device = BlockDevice::Open(m_image, c.sectorSize, 0, 0, false, &error);
    ASSERT_TRUE(device) << error;
    FormatOptions options;
    options.fatType = c.fatType;
    options.sectorsPerCluster = c.sectorsPerCluster;
    options.backupFat = c.backupFat;
    options.rootEntries = c.rootEntries;
    options.volumeSerial = 0x12345678;
    ASSERT_TRUE(FatFormatter::Format(*device, options, &error)) << error;
  }
  auto check = fatimage::Check(m_image);
  EXPECT_EQ(check.exitCode, 0) << check.output;

  ASSERT_EQ(fatimage::MakeFolder(m_image, "Some Folder").exitCode, 0);
  // More than 64 KB, so the file needs a chain of clusters: with 2048-byte clusters it takes 35.
  // Reading it back therefore follows FAT entries, not just a directory entry.
  const std::string content(70000, 'k');
  ASSERT_EQ(fatimage::PutFile(m_image, "Some Folder/a long file name.bin", content).exitCode, 0);
  check = fatimage::Check(m_image);
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_EQ(fatimage::ReadFile(m_image, "Some Folder/a long file name.bin"), content);

  // Opened with 512-byte sectors for every row, so the 1024 and 4096 expected below must come from
  // the boot sector.
  auto device = BlockDevice::Open(m_image, 512, 0, 0, true, &error);
  auto fs = FatFileSystem::Mount(std::move(device), DeviceDescription().dwOemCodePage, &error);
  ASSERT_TRUE(fs) << error;
  const FatBootSector& boot = fs->BootSector();
  EXPECT_EQ(boot.fatType, c.fatType);
  EXPECT_EQ(boot.numFats, c.backupFat ? 2u : 1u);
  EXPECT_EQ(boot.bytesPerSector, c.sectorSize);
  EXPECT_EQ(boot.media, 0xF8);
  EXPECT_EQ(boot.volumeId, 0x12345678u);
  EXPECT_EQ(boot.volumeLabel, "NO NAME");
  if (c.sectorsPerCluster != 0) {
    EXPECT_EQ(boot.sectorsPerCluster, c.sectorsPerCluster);
  }
  if (c.fatType != 32) {
    const uint32_t asked = c.rootEntries != 0 ? c.rootEntries : 512;
    // The count may be rounded up to fill whole sectors. 100 entries take 3200 bytes, which is
    // 6.25 sectors of 512; 112 entries take exactly 7.
    EXPECT_GE(boot.rootEntries, asked);
    EXPECT_EQ(boot.rootEntries * 32 % c.sectorSize, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FatFormatterTest, testing::ValuesIn(kFormats), CaseName);

class FatFormatterOptionsTest : public testing::Test {
 protected:
  // An image whose every byte is 0xAA, so leftovers of a format show.
  std::unique_ptr<BlockDevice> Filled(uint64_t bytes) {
    fatimage::WriteHostFile(m_image, std::string(bytes, '\xAA'));
    std::string error;
    auto device = BlockDevice::Open(m_image, 512, 0, 0, false, &error);
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(device) << error;
    return device;
  }

  fatimage::TempFolder m_folder;
  std::string m_image = m_folder.File("card.img");
};

TEST_F(FatFormatterOptionsTest, RefusesLayoutsTheTypeCannotHoldBeforeWriting) {
  struct Refusal {
    const char* what;
    int fatType;
    uint32_t sectorsPerCluster;
    uint64_t volumeSectors;
  };
  // The device has 8192 sectors, and volumeSectors 0 means all of them. FAT16 needs at least 4085
  // clusters, more than 2048 sectors can give; FAT32 needs 65525. One sector per cluster leaves
  // far more than the 4084 clusters FAT12 allows.
  const Refusal refusals[] = {
      {"FAT16 on 1 MB", 16, 0, 2048},
      {"FAT32 on 4 MB", 32, 0, 0},
      {"FAT12 with too many clusters", 12, 1, 0},
      {"FAT type 13", 13, 0, 0},
      {"3 sectors per cluster", 16, 3, 0},
      {"larger than the device", 12, 0, 9000},
  };
  auto device = Filled(4 * kMB);
  const std::string before = fatimage::ReadHostFile(m_image);
  for (const Refusal& refusal : refusals) {
    FormatOptions options;
    options.fatType = refusal.fatType;
    options.sectorsPerCluster = refusal.sectorsPerCluster;
    options.volumeSectors = refusal.volumeSectors;
    std::string error;
    // Cleared for each row, so a code left by the previous refusal cannot satisfy the check.
    SetLastErrorCode(kErrorSuccess);
    EXPECT_FALSE(FatFormatter::Format(*device, options, &error)) << refusal.what;
    EXPECT_FALSE(error.empty()) << refusal.what;
    EXPECT_EQ(LastErrorCode(), kErrorInvalidParameter) << refusal.what;
  }
  // Compared once after all rows, and as a bool so that a failure does not print megabytes of
  // image.
  EXPECT_TRUE(fatimage::ReadHostFile(m_image) == before);
}

TEST_F(FatFormatterOptionsTest, FullFormatZeroesTheDataAreaQuickLeavesIt) {
  for (const bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "quick" : "full");
    // Refilled on each pass, so the full format does not start from the quick one's result.
    auto device = Filled(2 * kMB);
    FormatOptions options;
    options.fatType = 12;
    options.quick = quick;
    options.hiddenSectors = 63;
    options.volumeSectors = 3000;  // the rest of the device stays as it was
    std::string error;
    ASSERT_TRUE(FatFormatter::Format(*device, options, &error)) << error;
    device.reset();
    const std::string bytes = fatimage::ReadHostFile(m_image);
    const uint8_t* boot = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(fatlayout::Get32(boot + fatlayout::bs::kHiddenSectors), 63u);
    EXPECT_EQ(fatlayout::Get16(boot + fatlayout::bs::kTotalSectors16), 3000u);
    // Sector 2999 is the volume's last and sector 3000 the first beyond it, so the two checks pin
    // both sides of the border.
    const std::string lastDataSector = bytes.substr(2999 * 512, 512);
    EXPECT_EQ(lastDataSector, std::string(512, quick ? '\xAA' : '\0'));
    EXPECT_EQ(bytes.substr(3000 * 512, 512), std::string(512, '\xAA'));
    // Cut to the volume's 3000 sectors, so the check sees an image that ends where the volume
    // does.
    fatimage::WriteHostFile(m_folder.File("cut.img"), bytes.substr(0, 3000 * 512));
    const auto check = fatimage::Check(m_folder.File("cut.img"));
    EXPECT_EQ(check.exitCode, 0) << check.output;
  }
}

}  // namespace
