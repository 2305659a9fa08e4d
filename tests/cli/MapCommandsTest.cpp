// klemmick-cli map: the cluster map of a card, one character a cell.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/FatImageTools.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int exitCode = -1;
  std::vector<std::string> lines;  // stdout
};

Result Cli(const std::string& arguments) {
  Result result;
  const std::string command = std::string("'") + KLEMMICK_CLI + "' " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::string out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) result.lines.push_back(line);
  return result;
}

}  // namespace

TEST(MapCommandsTest, PrintsTheUsedCellsOfACard) {
  fatimage::TempFolder root;
  const std::string device = root.File("dev");
  const std::string image = root.File("card.img");
  ASSERT_EQ(Cli("mkdevice " + fatimage::Quote(device)).exitCode, 0);
  ASSERT_EQ(fatimage::Run("mkfs.fat -C -F 12 -s 1 " + fatimage::Quote(image) + " 2048").exitCode, 0);
  ASSERT_EQ(fatimage::MakeFolder(image, "DIR").exitCode, 0);                      // cluster 2
  ASSERT_EQ(fatimage::PutFile(image, "FILE.BIN", std::string(1500, 'x')).exitCode, 0);  // clusters 3 to 5
  const std::string on = "--device " + fatimage::Quote(device) + " ";
  ASSERT_EQ(Cli(on + "card attach " + fatimage::Quote(image) + " --folder 'Storage Card'").exitCode, 0);

  const Result map = Cli(on + "map '\\Storage Card' --cells 8192");
  ASSERT_EQ(map.exitCode, 0);
  ASSERT_GE(map.lines.size(), 3u);
  unsigned perCell = 0, used = 0, size = 0;
  ASSERT_EQ(std::sscanf(map.lines[0].c_str(), "Clusters per cell: %u, used cells: %u of %u", &perCell, &used, &size),
            3)
      << map.lines[0];
  EXPECT_EQ(perCell, 1u);
  EXPECT_EQ(size, 8192u);
  EXPECT_EQ(map.lines[1], "Legend: '.' free, '#' occupied, 'f' chain break, 'r' reserved, 'B' bad");
  std::string cells;
  for (size_t i = 2; i < map.lines.size(); ++i) {
    EXPECT_LE(map.lines[i].size(), 64u);
    cells += map.lines[i];
  }
  EXPECT_EQ(cells.size(), used) << "the cells past the volume are not printed";
  EXPECT_EQ(cells.substr(0, 8), "..####..");
  EXPECT_EQ(cells.find_first_not_of('.', 6), std::string::npos);

  EXPECT_EQ(Cli(on + "map 'No Card'").exitCode, 2);
  EXPECT_EQ(Cli(on + "map 'Storage Card' --cells 0").exitCode, 2);
}
