// klemmick-cli map: the cluster map of a card, one character a cell.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

// The volume has fewer clusters than the 8192 cells asked for, so each cell stands for one cluster
// and the map can be checked character by character against a known allocation.
TEST(MapCommandsTest, PrintsTheUsedCellsOfACard) {
  fatimage::TempFolder root;
  const std::string device = root.File("dev");
  const std::string image = root.File("card.img");
  ASSERT_EQ(RunCli("mkdevice " + fatimage::Quote(device)).exitCode, 0);
  ASSERT_EQ(fatimage::Run("mkfs.fat -C -F 12 -s 1 " + fatimage::Quote(image) + " 2048").exitCode, 0);
  ASSERT_EQ(fatimage::MakeFolder(image, "DIR").exitCode, 0);                      // cluster 2
  // With one 512-byte sector a cluster, two clusters hold only 1024 of the 1500 bytes, so the file
  // needs a third.
  ASSERT_EQ(fatimage::PutFile(image, "FILE.BIN", std::string(1500, 'x')).exitCode, 0);  // clusters 3 to 5
  const std::string on = "--device " + fatimage::Quote(device) + " ";
  ASSERT_EQ(RunCli(on + "card attach " + fatimage::Quote(image) + " --folder 'Storage Card'").exitCode, 0);

  const CliResult map = RunCli(on + "map '\\Storage Card' --cells 8192");
  ASSERT_EQ(map.exitCode, 0);
  ASSERT_GE(map.Lines().size(), 3u);
  unsigned perCell = 0, used = 0, size = 0;
  ASSERT_EQ(std::sscanf(map.Lines()[0].c_str(), "Clusters per cell: %u, used cells: %u of %u", &perCell, &used, &size),
            3)
      << map.Lines()[0];
  EXPECT_EQ(perCell, 1u);
  EXPECT_EQ(size, 8192u);
  EXPECT_EQ(map.Lines()[1],
            "Legend: '.' free, '#' occupied, 'f' chain break, 'r' read-only or system item or reserved FAT entry, "
            "'B' bad");
  std::string cells;
  for (size_t i = 2; i < map.Lines().size(); ++i) {
    EXPECT_LE(map.Lines()[i].size(), 64u);
    cells += map.Lines()[i];
  }
  EXPECT_EQ(cells.size(), used) << "the cells past the volume are not printed";
  EXPECT_EQ(cells.substr(0, 8), "..####..");
  // The search starts at cell 6, right behind the file's last cluster, so one stray mark in the
  // rest of the volume fails.
  EXPECT_EQ(cells.find_first_not_of('.', 6), std::string::npos);

  EXPECT_EQ(RunCli(on + "map 'No Card'").exitCode, 2);
  EXPECT_EQ(RunCli(on + "map 'Storage Card' --cells 0").exitCode, 2);
}
