// klemmick-cli on two cards that other tools make without trouble: one
// partitioned twice, whose old boot sector still lies in front of the new
// partition, and one with two folders whose short names decode to the
// same text. ls, fragcheck, slack, map and defrag must see the volume the
// partition table names and every folder of it, and keep every file.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"
#include "tests/defrag/FragmentedCard.h"

namespace {

using nlohmann::json;

constexpr uint32_t kNewPartitionStart = 2048;

// FAT16 at sector 63 with files of its own, then a new table naming a
// FAT32 partition at 2048 that mkfs.fat formats and the fragmented fill
// goes into.
void MakeRepartitionedCard(FragmentedCard& card) {
  for (int i = 0; i < 8; ++i) {
    const std::string name = "OLD" + std::to_string(i) + ".BIN";
    card.Card().Mtools("mcopy", FatTestCard::Quote(card.Card().HostFile(name, std::string(3000 * (i + 1), 'o'))) +
                                    " ::/");
  }
  ASSERT_NO_FATAL_FAILURE(card.Card().Repartition(kNewPartitionStart, FatTestCard::kTypeFat32Lba, "-F 32 -s 1"));
  card.Fill();
}

// Replaces the last byte of a short folder name in the root ("FOLDX" ->
// "FOLD" and the byte) where the directory entry lies in the image.
void PatchShortName(const std::string& image, const std::string& name, char byte) {
  const std::string bytes = fatimage::ReadHostFile(image);
  const std::string entry = name + std::string(11 - name.size(), ' ') + '\x10';
  const size_t at = bytes.find(entry);
  ASSERT_NE(at, std::string::npos) << name;
  std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(at + name.size() - 1));
  file.put(byte);
}

// Two folders that grow in turns, so both lie in pieces, each with a
// subfolder and files of the same names (the second one more); every other
// small file is deleted and larger ones fill the holes in pieces. Then the
// folders' short names get bytes 0x90 and 0x8F, which Windows-1252 leaves
// undefined: a device that reads short names in that code page
// (ReadShortNamesAs1252) sees one name twice.
void MakeNamesThatDecodeAlike(FragmentedCard& card) {
  FatTestCard& c = card.Card();
  auto put = [&c](const std::string& path, size_t size, char fill) {
    c.Mtools("mcopy", FatTestCard::Quote(c.HostFile("content.bin", std::string(size, fill))) + " ::/" + path);
  };
  c.Mtools("mmd", "::/FOLDX ::/FOLDY ::/FOLDX/SUB ::/FOLDY/SUB");
  std::string deleted;
  for (int i = 0; i < 20; ++i) {
    for (const std::string folder : {"FOLDX", "FOLDY"}) {
      if (folder == "FOLDX" && i >= 14) continue;
      const std::string path = folder + "/S" + std::to_string(i) + ".BIN";
      put(path, 300, static_cast<char>(folder[4] + i));
      if (i % 2) deleted += " ::/" + path;
    }
  }
  c.Mtools("mdel", deleted);
  for (int i = 0; i < 3; ++i) {
    for (const std::string folder : {"FOLDX", "FOLDY"}) {
      put(folder + "/F" + std::to_string(i) + ".BIN", 1800, static_cast<char>('a' + i));
    }
  }
  put("FOLDX/SUB/IN.TXT", 10, 'x');
  put("FOLDY/SUB/IN.TXT", 10, 'y');
  ASSERT_NO_FATAL_FAILURE(PatchShortName(c.Image(), "FOLDX", '\x90'));
  ASSERT_NO_FATAL_FAILURE(PatchShortName(c.Image(), "FOLDY", '\x8F'));
}

void ReadShortNamesAs1252(const std::string& device) {
  const std::string path = device + "/device.toml";
  const std::string stock = "oem_code_page = 850";
  std::string text = fatimage::ReadHostFile(path);
  const size_t at = text.find(stock);
  ASSERT_NE(at, std::string::npos);
  fatimage::WriteHostFile(path, text.replace(at, stock.size(), "oem_code_page = 1252"));
}

struct TrickyCard {
  const char* pszName;
  CardLayout layout;
  std::function<void(FragmentedCard&)> make;
  uint32_t dwFolders;
};

class TrickyCardsTest : public ::testing::TestWithParam<TrickyCard> {
 protected:
  CliResult Cli(const std::string& command) { return RunCli("--device " + fatimage::Quote(m_device) + " " + command); }

  fatimage::TempFolder m_temp;
  std::string m_device = m_temp.File("dev");
};

TEST_P(TrickyCardsTest, EveryCommandSeesTheWholeVolumeAndKeepsEveryFile) {
  const TrickyCard& param = GetParam();
  FragmentedCard card(param.layout);
  ASSERT_NO_FATAL_FAILURE(param.make(card));
  const CardSnapshot before = card.Snapshot();
  const std::string image = card.Card().Image();
  const std::string outside = fatimage::ReadHostFile(image).substr(0, card.Card().Offset());
  ASSERT_EQ(RunCli("mkdevice " + fatimage::Quote(m_device)).exitCode, 0);
  ASSERT_NO_FATAL_FAILURE(ReadShortNamesAs1252(m_device));
  ASSERT_EQ(Cli("card attach " + fatimage::Quote(image) + " --folder 'Storage Card'").exitCode, 0);

  const CliResult ls = Cli("ls '\\Storage Card' --json");
  ASSERT_EQ(ls.exitCode, 0);
  const json entries = json::parse(ls.out)["entries"];
  EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [](const json& e) {
    return e["strName"].get<std::string>().rfind("OLD", 0) == 0;
  })) << "the old layout is listed";

  const CliResult check = Cli("fragcheck 'Storage Card' --json");
  ASSERT_EQ(check.exitCode, 0);
  const json stats = json::parse(check.out)["stats"];
  EXPECT_EQ(stats["dwFiles"], before.files.size());
  EXPECT_EQ(stats["dwFolders"], param.dwFolders);
  EXPECT_GT(stats["dwFragmentedFolders"].get<uint32_t>(), 0u);

  const CliResult slack = Cli("slack '\\Storage Card' --json");
  ASSERT_EQ(slack.exitCode, 0);
  EXPECT_EQ(json::parse(slack.out)["stats"]["dwFileCount"], before.files.size());

  const CliResult run = Cli("defrag 'Storage Card' --json");
  EXPECT_EQ(run.exitCode, 0);
  const json report = json::parse(run.out);
  EXPECT_TRUE(report["errors"].empty()) << report["errors"];
  EXPECT_EQ(report["after"]["fTotalFragPct"].get<float>(), 0.0f);
  EXPECT_EQ(report["after"]["dwFiles"], before.files.size());

  const fatimage::CommandResult fsck = card.Check();
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
  EXPECT_TRUE(card.Snapshot() == before);
  EXPECT_TRUE(fatimage::ReadHostFile(image).substr(0, card.Card().Offset()) == outside) << "written outside the partition";
}

INSTANTIATE_TEST_SUITE_P(
    Cards, TrickyCardsTest,
    ::testing::Values(TrickyCard{"Repartitioned", {"repartitioned", 40000, "-F 16 -s 4", true}, MakeRepartitionedCard, 7},
                      TrickyCard{"NamesThatDecodeAlike", {"decode_alike", 4096, "-F 16 -s 1", false},
                                 MakeNamesThatDecodeAlike, 4}),
    [](const auto& info) { return std::string(info.param.pszName); });

// Every cluster that a file or folder of the two look-alike folders holds
// is on the map: with one cell a cluster (cells 0 and 1 stand for no data
// cluster), the cells shown free are the clusters the FAT calls free.
TEST(TrickyCardsMapTest, MapsBothLookAlikeFolders) {
  FragmentedCard card({"decode_alike", 4096, "-F 16 -s 1", false});
  ASSERT_NO_FATAL_FAILURE(MakeNamesThatDecodeAlike(card));
  fatimage::TempFolder temp;
  const std::string on = "--device " + fatimage::Quote(temp.File("dev")) + " ";
  ASSERT_EQ(RunCli("mkdevice " + fatimage::Quote(temp.File("dev"))).exitCode, 0);
  ASSERT_NO_FATAL_FAILURE(ReadShortNamesAs1252(temp.File("dev")));
  ASSERT_EQ(RunCli(on + "card attach " + fatimage::Quote(card.Card().Image()) + " --folder 'Storage Card'").exitCode, 0);
  const CliResult map = RunCli(on + "map 'Storage Card' --cells 16384");
  ASSERT_EQ(map.exitCode, 0);
  std::string cells;
  for (size_t i = 2; i < map.Lines().size(); ++i) cells += map.Lines()[i];
  ASSERT_GT(cells.size(), 2u);
  EXPECT_EQ(static_cast<uint64_t>(std::count(cells.begin() + 2, cells.end(), '.')), card.FreeBytes() / 512);
}

}  // namespace
