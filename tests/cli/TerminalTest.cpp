// klemmick-cli at a terminal: the progress line of the long commands on
// stderr, cleared when the work ends, and the question every delete asks
// when it was not given --yes.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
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
  TerminalResult On(std::vector<std::string> words, const std::string& input = "") const {
    words.insert(words.begin(), {"--device", m_device});
    return RunOnTerminal(words, input);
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
      {{"regclean"}, "Checking COM classes..."},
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
