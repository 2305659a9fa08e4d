// klemmick-cli on cards made as users make them, with mkfs.fat and mtools:
// volumes shorter than their card, partitions far into it, blank and
// damaged cards, fragmented folders below an --item folder, FAT32 roots on
// the map. What format writes is checked by fsck.fat and minfo.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/FatImageTools.h"

namespace {

using fatimage::CommandResult;
using fatimage::Quote;
using nlohmann::json;

constexpr uint64_t kMB = 1 << 20;
constexpr uint32_t kSectorSize = 512;
constexpr uint8_t kTypeFat16 = 0x06;
constexpr uint8_t kTypeFat32Lba = 0x0C;

// The number that the group of pattern finds in a tool's output, 0 when
// there is none; digits grouped by spaces ("2 066 432") are one number.
uint64_t Number(const std::string& output, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(output, m, std::regex(pattern))) return 0;
  std::string digits = m[1];
  digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
  return std::stoull(digits);
}

// A volume as fsck.fat -v checks it and minfo reads it.
struct CheckedVolume {
  CommandResult fsck;
  CommandResult minfo;
  uint64_t FatBits() const { return Number(fsck.output, "FATs, ([0-9]+) bit entries"); }
  uint64_t ClusterSectors() const { return Number(minfo.output, "cluster size: ([0-9]+) sectors"); }
  uint64_t RootEntries() const { return Number(minfo.output, "root directory slots: ([0-9]+)"); }
};

class ForeignCardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const CommandResult made = fatimage::Run(Quote(KLEMMICK_CLI) + " mkdevice " + Quote(m_device));
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  // klemmick-cli on the device, stdout and stderr together.
  CommandResult Cli(const std::string& arguments) const {
    return fatimage::Run(Quote(KLEMMICK_CLI) + " --device " + Quote(m_device) + " " + arguments);
  }

  // A sparse image; with partitionStart a table names one partition from
  // there to the end. mkfs.fat makes a volume of `kilobytes` (0: all the
  // room there is) at the partition's or the image's start.
  void MakeCard(uint64_t megabytes, uint32_t partitionStart, uint8_t type, const std::string& mkfs,
                uint64_t kilobytes = 0) {
    fatimage::MakeSparseFile(m_image, megabytes * kMB);
    m_offset = partitionStart;
    const uint64_t sectors = megabytes * kMB / kSectorSize - partitionStart;
    std::string where;
    if (partitionStart) {
      fatimage::WritePartitionTable(m_image, type, partitionStart, static_cast<uint32_t>(sectors));
      where = " --offset=" + std::to_string(partitionStart) + " -h " + std::to_string(partitionStart);
    }
    const CommandResult made = fatimage::Run("mkfs.fat " + mkfs + where + " " + Quote(m_image) + " " +
                                             std::to_string(kilobytes ? kilobytes : sectors / 2));
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  std::string MtoolsImage() const {
    return Quote(m_offset ? m_image + "@@" + std::to_string(uint64_t{m_offset} * kSectorSize) : m_image);
  }
  void Mtools(const std::string& tool, const std::string& arguments) const {
    const CommandResult r = fatimage::Run(tool + " -i " + MtoolsImage() + " " + arguments);
    ASSERT_EQ(r.exitCode, 0) << tool << " " << arguments << ": " << r.output;
  }
  void Put(const std::string& path, const std::string& content) const {
    const std::string host = m_temp.File("content");
    fatimage::WriteHostFile(host, content);
    Mtools("mcopy", Quote(host) + " " + Quote("::/" + path));
  }
  std::string Get(const std::string& path) const {
    return fatimage::Run("mtype -i " + MtoolsImage() + " " + Quote("::/" + path)).output;
  }
  uint64_t FreeBytes() const {
    return Number(fatimage::Run("mdir -i " + MtoolsImage() + " ::/").output, "([0-9][0-9 ]*) bytes free");
  }

  void Attach() const {
    const CommandResult attached = Cli("card attach " + Quote(m_image) + " --folder 'Storage Card'");
    ASSERT_EQ(attached.exitCode, 0) << attached.output;
  }

  // The card's volume as the reference tools see it; fsck.fat checks whole
  // images, so a partition's volume is cut out for it.
  CheckedVolume Check() const {
    std::string volume = m_image;
    if (m_offset) {
      volume = m_temp.File("volume.img");
      fatimage::Run("dd if=" + Quote(m_image) + " of=" + Quote(volume) + " bs=512 skip=" + std::to_string(m_offset) +
                    " status=none");
    }
    return {fatimage::Run("fsck.fat -n -v " + Quote(volume)), fatimage::Run("minfo -i " + MtoolsImage() + " ::")};
  }

  fatimage::TempFolder m_temp;
  const std::string m_device = m_temp.File("dev");
  const std::string m_image = m_temp.File("card.img");
  uint32_t m_offset = 0;  // sectors in front of the volume
};

// ---- Volumes shorter than their card, partitions far into it ---------------

struct Placement {
  const char* pszName;
  uint32_t dwPartitionStart;
  uint64_t kilobytes;  // of the volume; 0: all the room there is
};

class PlacementTest : public ForeignCardsTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(PlacementTest, EveryCommandOpensTheVolume) {
  const Placement& p = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeCard(64, p.dwPartitionStart, kTypeFat16, "-F 16", p.kilobytes));
  ASSERT_NO_FATAL_FAILURE(Mtools("mmd", "::/DOCS"));
  ASSERT_NO_FATAL_FAILURE(Put("DOCS/note.txt", "a note"));
  ASSERT_NO_FATAL_FAILURE(Attach());

  const CommandResult volumes = Cli("volumes --json");
  ASSERT_EQ(volumes.exitCode, 0) << volumes.output;
  const json volume = json::parse(volumes.output)["volumes"][0];
  EXPECT_EQ(volume["strFATType"], "FAT16");
  EXPECT_EQ(volume["nRawIndex"], 0);
  EXPECT_EQ(volume["dwHiddenSectors"], p.dwPartitionStart);

  const CommandResult ls = Cli("ls '\\Storage Card\\DOCS'");
  EXPECT_EQ(ls.exitCode, 0) << ls.output;
  EXPECT_NE(ls.output.find("note.txt"), std::string::npos) << ls.output;
  const CommandResult check = Cli("fragcheck 'Storage Card' --json");
  ASSERT_EQ(check.exitCode, 0) << check.output;
  EXPECT_EQ(json::parse(check.output)["stats"]["dwFiles"], 1);
}

INSTANTIATE_TEST_SUITE_P(Cards, PlacementTest,
                         ::testing::Values(Placement{"ShorterThanItsCard", 0, 16000},
                                           Placement{"ShorterThanItsPartition", 63, 20000},
                                           Placement{"PartitionBeyondSector65535", 70000, 0}),
                         [](const auto& info) { return std::string(info.param.pszName); });

// ---- format: the asked layout, or a refusal before anything is written -----

struct FormatCase {
  const char* pszName;
  bool bPartitionedFat32;  // else a 64 MB FAT16 card without a table
  const char* pszOptions;
  const char* pszRefusal;  // empty: the format succeeds
  uint32_t dwFatBits;
  uint32_t dwClusterSectors;  // 0: any
  uint32_t dwRootEntries;     // 0: any
};

class FormatOptionsTest : public ForeignCardsTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatOptionsTest, MakesTheAskedLayoutOrNamesTheOptionThatCannotBeMet) {
  const FormatCase& c = GetParam();
  if (c.bPartitionedFat32) {
    ASSERT_NO_FATAL_FAILURE(MakeCard(64, 2048, kTypeFat32Lba, "-F 32 -s 1"));
  } else {
    ASSERT_NO_FATAL_FAILURE(MakeCard(64, 0, 0, "-F 16 -s 4"));
  }
  ASSERT_NO_FATAL_FAILURE(Put("keep.txt", "kept unless formatted"));
  ASSERT_NO_FATAL_FAILURE(Attach());
  const std::string before = fatimage::ReadHostFile(m_image);

  const CommandResult format = Cli(std::string("format 'Storage Card' ") + c.pszOptions);
  if (*c.pszRefusal) {
    EXPECT_EQ(format.exitCode, 2) << format.output;
    EXPECT_NE(format.output.find(c.pszRefusal), std::string::npos) << format.output;
    EXPECT_TRUE(fatimage::ReadHostFile(m_image) == before) << "the card was written";
    return;
  }
  ASSERT_EQ(format.exitCode, 0) << format.output;
  EXPECT_NE(format.output.find("File system after format: FAT" + std::to_string(c.dwFatBits)), std::string::npos)
      << format.output;
  const CheckedVolume volume = Check();
  EXPECT_EQ(volume.fsck.exitCode, 0) << volume.fsck.output;
  EXPECT_EQ(volume.minfo.exitCode, 0) << volume.minfo.output;
  EXPECT_EQ(volume.FatBits(), c.dwFatBits) << volume.fsck.output;
  if (c.dwClusterSectors) {
    EXPECT_EQ(volume.ClusterSectors(), c.dwClusterSectors) << volume.minfo.output;
  }
  if (c.dwRootEntries) {
    EXPECT_EQ(volume.RootEntries(), c.dwRootEntries) << volume.minfo.output;
  }
  // The card opens at once with the layout it got.
  const CommandResult ls = Cli("ls '\\Storage Card'");
  EXPECT_EQ(ls.exitCode, 0) << ls.output;
}

INSTANTIATE_TEST_SUITE_P(
    Options, FormatOptionsTest,
    ::testing::Values(
        FormatCase{"Fat12", false, "--fat 12", "", 12, 0, 0},
        FormatCase{"Fat32", false, "--fat 32", "", 32, 0, 0},
        FormatCase{"Fat16TwoSectorClusters", false, "--cluster 2", "", 16, 2, 0},
        FormatCase{"ClusterTooSmallForFat16", false, "--cluster 1", "--cluster 1 cannot be met", 0, 0, 0},
        FormatCase{"ClusterTooSmallForFat12", false, "--fat 12 --cluster 4", "--cluster 4 cannot be met", 0, 0, 0},
        FormatCase{"RootEntries", false, "--root-entries 1024", "", 16, 4, 1024},
        FormatCase{"TooManyRootEntries", false, "--root-entries 65535", "--root-entries 65535 cannot be met", 0, 0,
                   0},
        FormatCase{"RootEntriesOnFat32", true, "--root-entries 512", "--root-entries 512 cannot be met", 0, 0, 0},
        FormatCase{"SmallVolumeKeepsItsType", false, "--volume-size 8000", "", 16, 1, 0},
        FormatCase{"SmallFat16InAFat32Partition", true, "--fat 16 --volume-size 50000", "", 16, 0, 0},
        FormatCase{"Fat32PartitionTooSmall", true, "--volume-size 50000", "--volume-size 50000 cannot be met", 0, 0,
                   0},
        FormatCase{"VolumeLargerThanItsPartition", true, "--volume-size 200000",
                   "--volume-size 200000 cannot be met", 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.pszName); });

// A card that holds no file system keeps its folder, and format repairs it.
struct Damage {
  const char* pszName;
  uint32_t dwPartitionStart;
  bool bBlank;  // else the volume's boot sector is zeroed
};

class DamagedCardTest : public ForeignCardsTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedCardTest, FormatRepairsIt) {
  const Damage& d = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeCard(32, d.dwPartitionStart, kTypeFat16, "-F 16"));
  if (d.bBlank) {
    fatimage::MakeSparseFile(m_image, 32 * kMB);
  } else {
    fatimage::Run("dd if=/dev/zero of=" + Quote(m_image) + " bs=512 count=1 seek=" + std::to_string(m_offset) +
                  " conv=notrunc status=none");
  }
  ASSERT_NO_FATAL_FAILURE(Attach());

  const CommandResult format = Cli("format 'Storage Card'");
  ASSERT_EQ(format.exitCode, 0) << format.output;
  EXPECT_NE(format.output.find("File system after format: FAT16"), std::string::npos) << format.output;
  const CheckedVolume volume = Check();
  EXPECT_EQ(volume.fsck.exitCode, 0) << volume.fsck.output;
  EXPECT_EQ(volume.minfo.exitCode, 0) << volume.minfo.output;
  EXPECT_EQ(Cli("ls '\\Storage Card'").exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Cards, DamagedCardTest,
                         ::testing::Values(Damage{"Blank", 0, true}, Damage{"DamagedBootSector", 0, false},
                                           Damage{"DamagedPartition", 63, false}),
                         [](const auto& info) { return std::string(info.param.pszName); });

// ---- defrag --item, the map, the messages ----------------------------------

class FragmentedFoldersTest : public ForeignCardsTest {
 protected:
  // In each of \A\B and \C: six files of two clusters, every other one
  // deleted, then a text of six clusters that fills the holes in pieces.
  void SetUp() override {
    ForeignCardsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeCard(2, 0, 0, "-F 12 -s 1"));
    ASSERT_NO_FATAL_FAILURE(Mtools("mmd", "::/A ::/A/B ::/C"));
    for (const std::string folder : {"A/B", "C"}) {
      for (int i = 0; i < 6; ++i) ASSERT_NO_FATAL_FAILURE(Put(folder + "/s" + std::to_string(i) + ".bin", Fill(i, 600)));
      ASSERT_NO_FATAL_FAILURE(Mtools("mdel", "::/" + folder + "/s1.bin ::/" + folder + "/s3.bin"));
      ASSERT_NO_FATAL_FAILURE(Put(folder + "/big.txt", Fill(7, 3000)));
    }
    ASSERT_NO_FATAL_FAILURE(Attach());
  }

  static std::string Fill(int seed, size_t size) {
    std::string text(size, ' ');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (seed * 7 + i) % 26);
    return text;
  }

  // The fragmented items fragcheck lists, as "\A\B\big.txt".
  std::vector<std::string> Fragmented() const {
    const CommandResult check = Cli("fragcheck 'Storage Card' --json");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const json report = json::parse(check.output);
    std::vector<std::string> items;
    for (const json& item : report["items"])
      items.push_back(item["folder"].get<std::string>() + "\\" + item["name"].get<std::string>());
    return items;
  }
};

TEST_F(FragmentedFoldersTest, ItemTakesEverySubfolderOfItsFolder) {
  ASSERT_EQ(Fragmented(), (std::vector<std::string>{"\\A\\B\\big.txt", "\\C\\big.txt"}));
  const CommandResult run = Cli("defrag 'Storage Card' --item '\\A' '*.txt'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Fragmented(), std::vector<std::string>{"\\C\\big.txt"}) << "only \\A and below is defragmented";
  const CheckedVolume volume = Check();
  EXPECT_EQ(volume.fsck.exitCode, 0) << volume.fsck.output;
  EXPECT_EQ(Get("A/B/big.txt"), Fill(7, 3000));
}

// Runs that cannot move anything end with one line that says why, with
// exit code 2: a folder the card lacks, a card on read-only media.
TEST_F(FragmentedFoldersTest, RunsThatCannotMoveSayWhyInOneLine) {
  const CommandResult missing = Cli("defrag 'Storage Card' --item '\\A\\X' '*'");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.output, "klemmick-cli: no folder \"\\A\\X\" on \"Storage Card\"; nothing was moved\n");

  const std::string description = m_device + "/device.toml";
  std::string text = fatimage::ReadHostFile(description);
  text.replace(text.find("read_only = false"), 17, "read_only = true");
  fatimage::WriteHostFile(description, text);
  const std::string before = fatimage::ReadHostFile(m_image);
  const CommandResult readOnly = Cli("defrag 'Storage Card'");
  EXPECT_EQ(readOnly.exitCode, 2);
  EXPECT_EQ(readOnly.output, "klemmick-cli: \"Storage Card\" lies on read-only media (DSK1:); nothing was moved\n");
  EXPECT_EQ(readOnly.output.find("klemmick-cli:"), readOnly.output.rfind("klemmick-cli:")) << "one line";
  EXPECT_TRUE(fatimage::ReadHostFile(m_image) == before);
}

// With the growth policy a file needs room for itself and its growth; a
// card without that room says how much was needed.
TEST_F(FragmentedFoldersTest, GrowthPolicyReportsTheLengthItNeeds) {
  ASSERT_NO_FATAL_FAILURE(Put("filler.bin", std::string(FreeBytes() - 20 * kSectorSize, 'f')));
  const CommandResult run = Cli("defrag 'Storage Card' --item '\\C' 'big.txt' --policy growth --growth 500");
  EXPECT_EQ(run.exitCode, 3) << run.output;
  // Six clusters and five times as many for growth.
  EXPECT_NE(run.output.find("\"\\C\\big.txt\" (found "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(", need 36 clusters)"), std::string::npos) << run.output;
}

TEST_F(ForeignCardsTest, MapShowsTheFat32RootFolderOccupied) {
  ASSERT_NO_FATAL_FAILURE(MakeCard(40, 0, 0, "-F 32 -s 1"));
  ASSERT_NO_FATAL_FAILURE(Put("FILE.BIN", std::string(1500, 'x')));  // clusters 3 to 5
  ASSERT_NO_FATAL_FAILURE(Attach());
  const CommandResult map = Cli("map 'Storage Card' --cells 100000");
  ASSERT_EQ(map.exitCode, 0) << map.output;
  std::string cells;
  std::istringstream lines(map.output);
  for (std::string line; std::getline(lines, line);)
    if (line.find_first_not_of(".#frB") == std::string::npos) cells += line;
  EXPECT_EQ(cells.substr(0, 7), "..####.") << "cluster 2 holds the root folder";
  EXPECT_EQ(cells.find_first_not_of('.', 6), std::string::npos);
  EXPECT_NE(map.output.find("'r' read-only or system item or reserved FAT entry"), std::string::npos);
}

// Every command takes a volume named with a closing backslash; the volume
// lines read as English.
TEST_F(ForeignCardsTest, VolumeNamesWithBackslashes) {
  ASSERT_NO_FATAL_FAILURE(MakeCard(2, 0, 0, "-F 12"));
  ASSERT_NO_FATAL_FAILURE(Put("a.txt", "a"));
  ASSERT_NO_FATAL_FAILURE(Attach());
  for (const char* command : {"ls", "slack", "fragcheck", "defrag", "map", "format"}) {
    const CommandResult r = Cli(command + std::string(" '\\Storage Card\\'"));
    EXPECT_EQ(r.exitCode, 0) << command << ": " << r.output;
  }
  EXPECT_NE(Cli("volumes").output.find("  Free file system space: "), std::string::npos);
}

}  // namespace
