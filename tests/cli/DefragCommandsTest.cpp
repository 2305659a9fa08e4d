// klemmick-cli fragcheck and defrag on the demo device's two cards.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"

namespace {

using nlohmann::json;

struct DemoCard {
  const char* folder;
  const char* image;   // below the device folder
  uint64_t offset;     // of the volume in the image, in bytes
};

// The first card has its volume behind 63 sectors, at byte 63 * 512 = 32256; the second has it at
// byte 0, so both layouts go through the same test.
const DemoCard kCards[] = {
    {"Storage Card", "cards/card1.img", 63 * 512},
    {"Storage Card2", "cards/card2.img", 0},
};

// mtools reads "image@@32256" as a volume starting at that byte; at offset 0 the plain name is
// enough.
std::string MtoolsImage(const std::string& image, uint64_t offset) {
  return fatimage::Quote(offset ? image + "@@" + std::to_string(offset) : image);
}

// fsck.fat checks whole images: a partitioned card's volume is cut out.
fatimage::CommandResult CheckVolume(const fatimage::TempFolder& temp, const std::string& image, uint64_t offset) {
  const std::string volume = temp.File("volume.img");
  // dd counts in sectors here, so the byte offset has to be a multiple of 512: 32256 / 512 = 63.
  // The output is truncated on each call, so nothing of the first card is left behind the second.
  fatimage::Run("dd if=" + fatimage::Quote(image) + " of=" + fatimage::Quote(volume) + " bs=512 skip=" +
                std::to_string(offset / 512) + " status=none");
  return fatimage::Check(volume);
}

TEST(DefragCommandsTest, DefragmentsBothDemoCardsAndKeepsEveryFile) {
  fatimage::TempFolder temp;
  const std::string device = temp.File("demo");
  ASSERT_EQ(RunCli("mkdevice " + fatimage::Quote(device) + " --demo").exitCode, 0);
  const std::string on = "--device " + fatimage::Quote(device) + " ";
  for (const DemoCard& card : kCards) {
    SCOPED_TRACE(card.folder);
    const std::string image = device + "/" + card.image;
    // The recursive listing, hidden files included, is compared again after the run: it shows
    // names, sizes and dates, but not contents.
    const std::string listing = fatimage::Run("mdir -/ -a -i " + MtoolsImage(image, card.offset) + " ::/").output;

    const CliResult check = RunCli(on + "fragcheck " + fatimage::Quote(card.folder) + " --json");
    ASSERT_EQ(check.exitCode, 0);
    const json before = json::parse(check.out);
    // The card has to be fragmented to begin with, or the zero after the run would prove nothing.
    EXPECT_GT(before["stats"]["nTotalFragPct"].get<uint32_t>(), 0u);
    EXPECT_FALSE(before["items"].empty());

    const CliResult run = RunCli(on + "defrag " + fatimage::Quote(card.folder) + " --json");
    ASSERT_EQ(run.exitCode, 0);
    const json report = json::parse(run.out);
    EXPECT_EQ(report["after"]["fTotalFragPct"].get<float>(), 0.0f);
    // defrag and fragcheck have to count the same fragmented files before anything is moved.
    EXPECT_EQ(report["before"]["dwFragmentedFiles"], before["stats"]["dwFragmentedFiles"]);
    EXPECT_TRUE(report["errors"].empty());
    EXPECT_TRUE(report["rebootNeeded"].get<bool>());

    const fatimage::CommandResult fsck = CheckVolume(temp, image, card.offset);
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    EXPECT_EQ(fatimage::Run("mdir -/ -a -i " + MtoolsImage(image, card.offset) + " ::/").output, listing);
    // A new process reads the image again, so this does not rely on the figures defrag reported.
    const json after = json::parse(RunCli(on + "fragcheck " + fatimage::Quote(card.folder) + " --json").out);
    EXPECT_TRUE(after["items"].empty());
  }
}

// A card that refuses every write: each item that could not be moved is
// an error row, the card is as it was, and the run ends with exit code 3.
TEST(DefragCommandsTest, FailedWritesAreErrorRowsAndFailTheRun) {
  fatimage::TempFolder temp;
  const std::string device = temp.File("demo");
  ASSERT_EQ(RunCli("mkdevice " + fatimage::Quote(device) + " --demo").exitCode, 0);
  const std::string toml = device + "/device.toml";
  std::string description = fatimage::ReadHostFile(toml);
  // Searching from the image name on picks the flag that follows it, not one that stands earlier
  // in the file.
  const size_t flag = description.find("read_only = false", description.find(kCards[1].image));
  ASSERT_NE(flag, std::string::npos) << description;
  description.replace(flag, std::string("read_only = false").size(), "read_only = true");
  fatimage::WriteHostFile(toml, description);
  const std::string image = device + "/" + kCards[1].image;
  const std::string before = fatimage::ReadHostFile(image);

  const CliResult run = RunCli("--device " + fatimage::Quote(device) + " defrag 'Storage Card2' --json");
  EXPECT_EQ(run.exitCode, 3);
  const json report = json::parse(run.out);
  EXPECT_FALSE(report["errors"].empty());
  // One row per fragmented item, files and folders added: 3 files and 1 folder would give 4 rows.
  EXPECT_EQ(report["errors"].size(), report["before"]["dwFragmentedFiles"].get<size_t>() +
                                         report["before"]["dwFragmentedFolders"].get<size_t>());
  // Compared inside EXPECT_TRUE, so a mismatch does not print two whole images.
  EXPECT_TRUE(fatimage::ReadHostFile(image) == before);
}

// The built-in storage is refused with the same code as an unknown volume. A trigger of 150 only
// has to fail; its code is left open.
TEST(DefragCommandsTest, RefusesVolumesWithoutARawFATDevice) {
  fatimage::TempFolder temp;
  const std::string device = temp.File("demo");
  ASSERT_EQ(RunCli("mkdevice " + fatimage::Quote(device) + " --demo").exitCode, 0);
  const std::string on = "--device " + fatimage::Quote(device) + " ";
  EXPECT_EQ(RunCli(on + "defrag 'Built-in Storage'").exitCode, 2);
  EXPECT_EQ(RunCli(on + "fragcheck 'No such card'").exitCode, 2);
  EXPECT_NE(RunCli(on + "defrag 'Storage Card' --trigger 150").exitCode, 0);
}

}  // namespace
