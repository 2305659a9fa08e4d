// klemmick-cli on a card with a folder that cannot be read: every walk
// that meets it warns about the folder, marks its report partial and ends
// with exit code 3, while the rest of the card is reported as usual.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/FatLayout.h"
#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"

namespace {

using nlohmann::json;
namespace dir = platform::fatlayout::dir;

// Points the root entry of folder DOCS at a cluster the volume lacks.
void BreakFolder(const std::string& image) {
  std::string bytes = fatimage::ReadHostFile(image);
  const size_t at = bytes.find(std::string("DOCS       \x10", 12));
  ASSERT_NE(at, std::string::npos);
  platform::fatlayout::Put16(reinterpret_cast<uint8_t*>(bytes.data() + at + dir::kClusterLow), 0xFFF0);
  fatimage::WriteHostFile(image, bytes);
}

TEST(PartialWalkTest, UnreadableFolderMakesEveryWalkPartial) {
  fatimage::TempFolder temp;
  const std::string image = temp.File("card.img");
  ASSERT_EQ(fatimage::MakeImage(image, 8ull << 20, "-F 16 -s 1").exitCode, 0);
  for (const char* folder : {"Docs", "Good"}) ASSERT_EQ(fatimage::MakeFolder(image, folder).exitCode, 0);
  ASSERT_EQ(fatimage::PutFile(image, "Good/kept.txt", std::string(3000, 'k')).exitCode, 0);
  ASSERT_EQ(fatimage::PutFile(image, "Docs/lost.txt", std::string(3000, 'l')).exitCode, 0);
  ASSERT_NO_FATAL_FAILURE(BreakFolder(image));
  const std::string device = fatimage::Quote(temp.File("dev"));
  ASSERT_EQ(RunCli("mkdevice " + device).exitCode, 0);
  const std::string on = "--device " + device + " ";
  ASSERT_EQ(RunCli(on + "card attach " + fatimage::Quote(image) + " --folder 'Storage Card'").exitCode, 0);
  const std::string before = fatimage::ReadHostFile(image);

  for (const char* command : {"ls '\\Storage Card\\Docs'", "fragcheck 'Storage Card'", "slack '\\Storage Card'",
                              "defrag 'Storage Card'"}) {
    SCOPED_TRACE(command);
    const CliResult text = RunCli(on + command, true);
    EXPECT_EQ(text.exitCode, 3) << text.out;
    EXPECT_NE(text.out.find("klemmick-cli: warning: folder \"\\Docs\" could not be read; the result leaves it out\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("Partial result: 1 folder(s) could not be read"), std::string::npos) << text.out;
    const CliResult js = RunCli(on + command + " --json");
    EXPECT_EQ(js.exitCode, 3);
    const json report = json::parse(js.out);
    EXPECT_TRUE(report["partial"].get<bool>());
    EXPECT_EQ(report["unreadFolders"], json::array({"\\Docs"}));
  }
  const json slack = json::parse(RunCli(on + "slack '\\Storage Card' --json").out);
  EXPECT_EQ(slack["stats"]["dwFileCount"], 1) << "the readable folder is counted";
  EXPECT_EQ(RunCli(on + "ls '\\Storage Card\\Good' --json").exitCode, 0);
  EXPECT_TRUE(fatimage::ReadHostFile(image) == before) << "the damaged card was written";
}

}  // namespace
