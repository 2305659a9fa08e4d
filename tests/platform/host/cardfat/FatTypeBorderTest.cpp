#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <vector>

#include "fat/BootSector.h"
#include "platform/FatBootCheck.h"
#include "platform/SectorDevice.h"
#include "platform/host/blockdevice/BlockDevice.h"
#include "platform/host/cardfat/FatBootSector.h"
#include "platform/host/cardfat/FatFormatter.h"
#include "platform/host/cards/Card.h"
#include "platform/host/objectstore/VolumeDriver.h"
#include "tests/FatImageTools.h"
#include "tests/defrag/FragmentedCard.h"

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

namespace {

// A card's bytes as the engine's sector device, read in 512-byte sectors.
class BytesDevice : public platform::ISectorDevice {
 public:
  explicit BytesDevice(std::string bytes) : m_bytes(std::move(bytes)) {}
  uint32_t SectorSize() const override { return kSectorSize; }
  uint32_t SectorCount() const override { return static_cast<uint32_t>(m_bytes.size() / kSectorSize); }
  bool ReadOnly() const override { return true; }
  bool ReadSectors(uint32_t first, uint32_t count, void* buffer) override {
    if (uint64_t{first} + count > SectorCount()) return false;
    std::memcpy(buffer, m_bytes.data() + uint64_t{first} * kSectorSize, size_t{count} * kSectorSize);
    return true;
  }
  bool WriteSectors(uint32_t, uint32_t, const void*) override { return false; }
  bool Flush() override { return true; }
  void KeepAwake() override {}
  bool Close() override { return true; }

 private:
  std::string m_bytes;
};

// Cards that mkfs.fat makes with a FAT that has exactly one entry for
// every cluster and not one more: their last FAT byte holds the last
// entry's top bits (FAT12) or its last byte (FAT16, FAT32).
struct ExactFat {
  const char* pszName;
  CardLayout layout;
  int fatType;
};

const ExactFat kExactFats[] = {
    {"Fat12", {"fat12_exact", 2064, "-F 12 -s 4", false}, 12},  // 1022 clusters, 3 sectors of FAT
    {"Fat16", {"fat16_exact", 4127, "-a -F 16 -s 2", false}, 16},  // 4094 clusters, 16 sectors
    {"Fat32", {"fat32_exact", 33360, "-F 32 -s 1", false}, 32},  // 65662 clusters, 513 sectors
};

// The premise of a row: the FAT's bytes are exactly what its entries take.
void ExpectExactFat(const std::string& image, int fatType) {
  platform::fatlayout::BootLayout layout;
  ASSERT_EQ(platform::fatlayout::CheckBootSector(BootSector(image).data(), &layout), 0u);
  ASSERT_EQ(layout.fatBits, fatType);
  ASSERT_EQ(uint64_t{layout.fatSectors} * kSectorSize,
            platform::fatlayout::FatBytesNeeded(layout.clusterCount, layout.fatBits));
}

class ExactFatTest : public ::testing::TestWithParam<ExactFat> {};

// The card's folder mounts (its driver lists the files) and the
// defragmenter moves their pieces together; fsck.fat finds the card clean
// and every file as it was.
TEST_P(ExactFatTest, OpensAndDefragmentsClean) {
  FragmentedCard card(GetParam().layout);
  ASSERT_NO_FATAL_FAILURE(ExpectExactFat(card.Card().Image(), GetParam().fatType));
  card.Fill();
  const CardSnapshot before = card.Snapshot();
  fatimage::TempFolder temp;
  const std::string device = fatimage::Quote(temp.File("dev"));
  const std::string cli = fatimage::Quote(KLEMMICK_CLI) + " --device " + device + " ";
  ASSERT_EQ(fatimage::Run(fatimage::Quote(KLEMMICK_CLI) + " mkdevice " + device).exitCode, 0);
  ASSERT_EQ(fatimage::Run(cli + "card attach " + fatimage::Quote(card.Card().Image()) + " --folder 'Storage Card'")
                .exitCode,
            0);

  const fatimage::CommandResult listed = fatimage::Run(cli + "large-files '\\Storage Card' --count 100");
  EXPECT_EQ(listed.exitCode, 0) << listed.output;
  EXPECT_EQ(listed.output.find("no file system mounts"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("Big file written over the holes.bin"), std::string::npos) << listed.output;
  const fatimage::CommandResult defrag = fatimage::Run(cli + "defrag 'Storage Card'");
  EXPECT_EQ(defrag.exitCode, 0) << defrag.output;
  EXPECT_NE(defrag.output.find("Total fragmentation after            0.00%"), std::string::npos) << defrag.output;
  const fatimage::CommandResult fsck = card.Check();
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
  EXPECT_TRUE(card.Snapshot() == before);
}

INSTANTIATE_TEST_SUITE_P(Cards, ExactFatTest, ::testing::ValuesIn(kExactFats),
                         [](const auto& info) { return std::string(info.param.pszName); });

// One boot sector, changed by a row, fed to the card's driver (as its
// folder mounts the card) and to the engine (as it opens the card raw).
struct BootRow {
  const char* pszName;
  int base;  // index into kExactFats
  uint32_t dwOffset;
  std::vector<uint8_t> bytes;
  bool bDriverOpens;
  bool bEngineOpens;
  bool bFirstCopyOnly = false;  // FAT32: the backup boot sector stays sound
};

const BootRow kBootRows[] = {
    {"Fat16AsMade", 1, 0, {}, true, true},
    {"Fat12AsMade", 0, 0, {}, true, true},
    {"Fat16FatOneSectorShort", 1, 22, {15, 0}, false, false},
    {"NoReservedSectors", 1, 14, {0, 0}, false, false},
    {"NoFats", 1, 16, {0}, false, false},
    {"RootEntriesInPartSectors", 1, 17, {0xF4, 0x01}, false, false},
    {"NoRootEntries", 1, 17, {0, 0}, false, false},
    {"MediaF5", 1, 21, {0xF5}, false, false},
    {"SectorsPerCluster3", 1, 13, {3}, false, false},
    {"NoFatSize", 1, 22, {0, 0}, false, false},
    {"NoSignature", 1, 510, {0, 0}, false, false},
    {"NoJumpInstruction", 1, 0, {0, 0, 0}, true, true},
    {"Fat32AsMade", 2, 0, {}, true, true},
    {"Fat32With16BitFatSize", 2, 22, {0x01, 0x02}, false, false},
    {"Fat32RootClusterOutside", 2, 44, {0xFF, 0xFF, 0xFF, 0x0F}, false, false},
    {"Fat32ActiveFatMissing", 2, 40, {0x82, 0}, false, false},
    // The engine opens a volume from the backup of its boot sector; the
    // driver mounts only what the boot sector itself describes.
    {"Fat32BackupBootSectorSound", 2, 22, {0x01, 0x02}, false, true, true},
};

class BootSectorCheckTest : public ::testing::TestWithParam<BootRow> {};

TEST_P(BootSectorCheckTest, DriverAndEngineJudgeAlike) {
  const BootRow& row = GetParam();
  fatimage::TempFolder folder;
  const std::string image = folder.File("card.img");
  const CardLayout& layout = kExactFats[row.base].layout;
  ASSERT_EQ(fatimage::MakeImage(image, uint64_t{layout.kilobytes} * 1024, layout.mkfs).exitCode, 0);
  std::string bytes = fatimage::ReadHostFile(image);
  std::copy(row.bytes.begin(), row.bytes.end(), bytes.begin() + row.dwOffset);
  constexpr size_t kBackupBootSector = 6 * kSectorSize;
  if (kExactFats[row.base].fatType == 32 && !row.bFirstCopyOnly)
    std::copy(row.bytes.begin(), row.bytes.end(), bytes.begin() + kBackupBootSector + row.dwOffset);
  fatimage::WriteHostFile(image, bytes);

  CardDescription description;
  description.strImage = image;
  description.bReadOnly = true;
  std::string error;
  std::unique_ptr<Card> card = Card::Open(description, folder.File(""), DeviceDescription().dwOemCodePage, &error);
  ASSERT_TRUE(card) << error;
  const auto mounted = card->MountFolder(&error);
  EXPECT_EQ(error.empty(), row.bDriverOpens) << error;
  FATVOLUME vol;
  vol.pDevice = std::make_shared<BytesDevice>(bytes);
  EXPECT_EQ(CBootSector::OpenBPB(&vol), row.bEngineOpens);
}

INSTANTIATE_TEST_SUITE_P(Rows, BootSectorCheckTest, ::testing::ValuesIn(kBootRows),
                         [](const auto& info) { return std::string(info.param.pszName); });

}  // namespace
