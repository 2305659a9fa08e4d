#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <vector>

#include "fat/BootSector.h"
#include "platform/host/BlockDevice.h"
#include "platform/host/FatBootSector.h"
#include "platform/host/FatFormatter.h"
#include "tests/FatImageTools.h"

namespace {

using namespace platform::host;

constexpr uint32_t kSectorSize = 512;

// The cluster counts at the type borders, each the largest or the smallest
// count its FAT type may have.
struct Border {
  uint32_t clusters;
  int fatType;
  bool largest;
};

const Border kBorders[] = {{4084, 12, true}, {4085, 16, false}, {65524, 16, true}, {65525, 32, false}};

FormatOptions BorderOptions(int fatType) {
  FormatOptions options;
  options.fatType = fatType;
  options.sectorsPerCluster = 1;
  options.volumeSerial = 0x12345678;
  return options;
}

// The size of a volume of one sector per cluster that the formatter lays
// out with exactly `clusters` clusters of the type; 0 when there is none.
uint64_t SectorsFor(uint32_t clusters, int fatType) {
  FatBootSector layout;
  std::string error;
  for (uint64_t sectors = clusters; sectors < clusters + 4096; ++sectors) {
    if (FatFormatter::Plan(BorderOptions(fatType), kSectorSize, sectors, &layout, &error) &&
        layout.clusterCount == clusters)
      return sectors;
  }
  return 0;
}

std::vector<uint8_t> BootSector(const std::string& image) {
  std::vector<uint8_t> sector(kSectorSize);
  std::ifstream(image, std::ios::binary).read(reinterpret_cast<char*>(sector.data()), kSectorSize);
  return sector;
}

// The FAT entry width fsck.fat reads from the volume ("2 FATs, 16 bit entries").
int FsckFatType(const std::string& image) {
  const fatimage::CommandResult result = fatimage::Run("fsck.fat -n -v " + fatimage::Quote(image));
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::smatch match;
  return std::regex_search(result.output, match, std::regex("(\\d+) bit entries")) ? std::stoi(match[1]) : 0;
}

int EngineFatType(const std::vector<uint8_t>& sector) {
  FATVOLUME volume;
  if (!CBootSector::ParseBPB(&volume, sector.data())) return 0;
  return volume.btFATType == kFAT12 ? 12 : volume.btFATType == kFAT16 ? 16 : 32;
}

// The cluster count alone decides the FAT type: up to 4084 clusters FAT12,
// up to 65524 FAT16, more FAT32. At each border the formatter makes the
// type and refuses one cluster more (or less), and fsck.fat, the host's
// driver and the engine read the type back.
TEST(FatTypeBorderTest, FormatterDriversAndFsckAgreeAtTheClusterLimits) {
  fatimage::TempFolder folder;
  const std::string image = folder.File("card.img");
  for (const Border& border : kBorders) {
    SCOPED_TRACE(testing::Message() << "FAT" << border.fatType << " with " << border.clusters << " clusters");
    const uint64_t sectors = SectorsFor(border.clusters, border.fatType);
    ASSERT_NE(sectors, 0u);
    EXPECT_EQ(SectorsFor(border.largest ? border.clusters + 1 : border.clusters - 1, border.fatType), 0u);
    std::string error;

    fatimage::MakeSparseFile(image, sectors * kSectorSize);
    auto device = BlockDevice::Open(image, kSectorSize, 0, 0, false, &error);
    ASSERT_TRUE(device) << error;
    ASSERT_TRUE(FatFormatter::Format(*device, BorderOptions(border.fatType), &error)) << error;
    device.reset();

    EXPECT_EQ(FsckFatType(image), border.fatType);
    const std::vector<uint8_t> sector = BootSector(image);
    FatBootSector parsed;
    ASSERT_TRUE(FatBootSector::Parse(sector.data(), sector.size(), &parsed, &error)) << error;
    EXPECT_EQ(parsed.clusterCount, border.clusters);
    EXPECT_EQ(parsed.fatType, border.fatType);
    EXPECT_EQ(EngineFatType(sector), border.fatType);
  }
}

}  // namespace
