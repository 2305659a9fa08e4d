// klemmick-cli at a terminal: the progress line of the long commands on
// stderr, cleared when the work ends, and the question every delete asks
// when it was not given --yes.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"
#include "tests/cli/TerminalRunner.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kEraseLine = "\r\x1b[K";

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RunCli("mkdevice " + fatimage::Quote(m_device) + " --demo").exitCode, 0); }

  // The words of a command after --device.
  TerminalResult On(std::vector<std::string> words, const std::string& input = "",
                    const std::vector<std::string>& environment = {}) const {
    words.insert(words.begin(), {"--device", m_device});
    return RunOnTerminal(words, input, environment);
  }
  fs::path Store(const std::string& relative) const { return fs::path(m_device) / "store" / relative; }

  fatimage::TempFolder m_temp;
  std::string m_device = m_temp.File("demo");
};

// Each long command draws its line at once, says what it is doing and
// takes it off the terminal at the end; the report on stdout has no
// escapes. --quiet leaves the terminal alone.
TEST_F(TerminalTest, LongCommandsShowOneProgressLineAndClearIt) {
  const struct {
    std::vector<std::string> words;
    const char* shown;
  } cases[] = {
      {{"duplicates", "\\"}, "Collecting files..."},
      {{"large-files", "\\"}, "Walking files..."},
      {{"large-folders", "\\"}, "Walking files and folders..."},
      {{"shortcuts", "\\"}, "Reading shortcut files: 1"},
      {{"cleanup", "scan"}, "Scanning with '"},
      {{"regclean"}, "Checking COM classes: keys 0 of "},
      {{"slack", "\\Storage Card"}, "Reading the FAT: 0 of "},
      {{"slack", "\\My Documents"}, "Counting files and folders: 1"},
      {{"fragcheck", "Storage Card"}, "Reading the FAT: 0 of "},
      {{"map", "Storage Card"}, "Reading the FAT: 0 of "},
      {{"defrag", "Storage Card"}, "Reading the FAT: 0 of "},
      {{"format", "Storage Card2", "--full"}, "Formatting \\Storage Card2: full format..."},
  };
  for (const auto& c : cases) {
    const std::string command = c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : "");
    const TerminalResult shown = On(c.words);
    EXPECT_EQ(shown.exitCode, 0) << command << ": " << shown.terminal;
    EXPECT_EQ(shown.terminal.find(std::string(kEraseLine) + c.shown), 0u) << command << ": " << shown.terminal;
    ASSERT_GE(shown.terminal.size(), 4u);
    EXPECT_EQ(shown.terminal.substr(shown.terminal.size() - 4), kEraseLine) << command << ": " << shown.terminal;
    EXPECT_EQ(shown.terminal.find('\n'), std::string::npos) << "one line: " << command << ": " << shown.terminal;
    EXPECT_FALSE(shown.out.empty()) << command;
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << command;

    std::vector<std::string> quiet = c.words;
    quiet.insert(quiet.begin(), "--quiet");
    EXPECT_EQ(On(quiet).terminal, "") << command;
  }
}

// The line's drawings that start with prefix, without it.
std::vector<std::string> DrawingsAfter(const std::string& terminal, const std::string& prefix) {
  std::vector<std::string> found;
  for (size_t at = terminal.find(kEraseLine); at != std::string::npos;) {
    const size_t start = at + std::strlen(kEraseLine);
    at = terminal.find(kEraseLine, start);
    const std::string drawing = terminal.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (drawing.rfind(prefix, 0) == 0) found.push_back(drawing.substr(prefix.size()));
  }
  return found;
}

// Drawn as often as the work reports, each stage of a long command shows
// a count that grows and, where the total is known, ends with how far of
// it the work came.
TEST_F(TerminalTest, LongCommandsCountTheirItems) {
  const struct {
    std::vector<std::string> words;
    const char* prefix;  // what the line says before the count
    const char* end;     // what the last count of that stage ends with
  } cases[] = {
      {{"regclean"}, "Checking COM classes: keys ", R"(^4 of 4 \(100%\), 2 found$)"},
      {{"regclean", "--empty-keys", "1"}, "Looking for empty keys: keys ", R"(^[1-9]\d*, 3 found$)"},
      {{"fragcheck", "Storage Card"}, "Checking the fragmentation of \\Storage Card: ",
       R"(^111 items, clusters 358 of 358 \(100%\), 9 fragmented$)"},
      {{"defrag", "Storage Card", "--item", "\\Music", "*"}, "Reading the chains of \\Storage Card: ",
       R"(^111 items, clusters 358 of 358 \(100%\)$)"},
      {{"map", "Storage Card"}, "Placing the items of \\Storage Card on the map: ",
       R"(^111 items, clusters 358 of 358 \(100%\)$)"},
      {{"map", "Storage Card"}, "Reading the cluster map: ", R"(^(\d+) of \1 \(100%\)$)"},
      {{"slack", "\\Storage Card"}, "Counting files and folders: ", R"(^111, .* in use \([1-9]\d%\)$)"},
      {{"large-folders", "\\"}, "Walking files and folders: ", R"(  [1-9]\d* folders measured$)"},
      {{"format", "Storage Card2", "--full"}, "Formatting \\Storage Card2: full format, sectors ",
       R"(^131072 of 131072 \(100%\)$)"},
      {{"regclean", "delete", "--all", "--yes"}, "Deleting: ", R"(^15 of 15 \(100%\)  \S)"},
  };
  for (const auto& c : cases) {
    const std::string command = c.words[0] + " " + c.prefix;
    const TerminalResult shown = On(c.words, "", {"KLEMMICK_PROGRESS_REDRAW_MS=0"});
    EXPECT_EQ(shown.exitCode, 0) << command << ": " << shown.terminal;
    const std::vector<std::string> counts = DrawingsAfter(shown.terminal, c.prefix);
    ASSERT_GE(counts.size(), 2u) << command << ": " << shown.terminal;
    EXPECT_LT(std::stoull(counts.front()), std::stoull(counts.back())) << command;
    EXPECT_TRUE(std::regex_search(counts.back(), std::regex(c.end))) << command << ": " << counts.back();
  }
}

// Without --yes a delete asks on the terminal: anything but yes deletes
// nothing and is no error; yes deletes what the question counted.
TEST_F(TerminalTest, DeletesAskOnATerminal) {
  const std::vector<std::string> cleanup = {"cleanup", "delete", "\\Temp\\setup.log"};
  const TerminalResult declined = On(cleanup, "n\n");
  EXPECT_EQ(declined.exitCode, 0);
  EXPECT_NE(declined.terminal.find("Delete 1 selected item? [y/N] "), std::string::npos) << declined.terminal;
  EXPECT_NE(declined.terminal.find("Nothing was deleted."), std::string::npos) << declined.terminal;
  EXPECT_TRUE(fs::exists(Store("Temp/setup.log")));
  EXPECT_EQ(On(cleanup, "\n").exitCode, 0) << "no answer is no";
  EXPECT_TRUE(fs::exists(Store("Temp/setup.log")));

  const TerminalResult confirmed = On(cleanup, "y\n");
  EXPECT_EQ(confirmed.exitCode, 0) << confirmed.terminal;
  EXPECT_FALSE(fs::exists(Store("Temp/setup.log")));
  EXPECT_NE(confirmed.out.find("Space reclaimed:"), std::string::npos) << confirmed.out;

  const TerminalResult registry = On({"regclean", "delete", "--all"}, "yes\n");
  EXPECT_EQ(registry.exitCode, 0) << registry.terminal;
  EXPECT_NE(registry.terminal.find("Delete 15 findings? [y/N] "), std::string::npos) << registry.terminal;
  EXPECT_NE(registry.out.find("Registry backup"), std::string::npos) << registry.out;
  EXPECT_EQ(RunCli("--device " + fatimage::Quote(m_device) + " regclean").Lines().size(), 1u) << "only the header";

  const TerminalResult duplicates = On({"duplicates", "\\", "delete", "--all"}, "Y\n");
  EXPECT_EQ(duplicates.exitCode, 0) << duplicates.terminal;
  EXPECT_NE(duplicates.terminal.find(" duplicate files ("), std::string::npos) << duplicates.terminal;
  EXPECT_NE(duplicates.out.find("Number of duplicates deleted"), std::string::npos) << duplicates.out;
}

}  // namespace
