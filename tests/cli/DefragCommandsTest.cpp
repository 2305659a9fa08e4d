// klemmick-cli fragcheck and defrag on the demo device's two cards.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"

namespace {

using nlohmann::json;

// Ties the name a volume has on the device to the host file behind it, so the outside tools can
// check the same bytes the commands work on.
struct DemoCard {
  const char* folder;
  const char* image;   // below the device folder
  uint64_t offset;     // of the volume in the image, in bytes
};

// The first card has a partition table and its volume starts at sector 63, byte 63 * 512 = 32256;
// the second image is the volume itself.
const DemoCard kCards[] = {
    {"Storage Card", "cards/card1.img", 63 * 512},
    {"Storage Card2", "cards/card2.img", 0},
};

// mtools takes "image@@offset" for a file system inside an image: card1.img@@32256 for the first
// card, the plain path when the offset is 0.
std::string MtoolsImage(const std::string& image, uint64_t offset) {
  return fatimage::Quote(offset ? image + "@@" + std::to_string(offset) : image);
}

// fsck.fat checks whole images: a partitioned card's volume is cut out.
fatimage::CommandResult CheckVolume(const fatimage::TempFolder& temp, const std::string& image, uint64_t offset) {
  const std::string volume = temp.File("volume.img");
  // dd counts in sectors of 512 bytes, so the offset must be a multiple of 512: 32256 / 512 skips
  // 63. Each call overwrites the volume.img of the one before.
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
    // Taken with mtools before the defragmenting, recursively and with hidden files, as a reading
    // of the card that doesn't depend on the program under test.
    const std::string listing = fatimage::Run("mdir -/ -a -i " + MtoolsImage(image, card.offset) + " ::/").output;

    const CliResult check = RunCli(on + "fragcheck " + fatimage::Quote(card.folder) + " --json");
    ASSERT_EQ(check.exitCode, 0);
    const json before = json::parse(check.out);
    // The card has to start out fragmented, or a defrag that does nothing would pass.
    EXPECT_GT(before["stats"]["nTotalFragPct"].get<uint32_t>(), 0u);
    EXPECT_FALSE(before["items"].empty());

    const CliResult run = RunCli(on + "defrag " + fatimage::Quote(card.folder) + " --json");
    ASSERT_EQ(run.exitCode, 0);
    const json report = json::parse(run.out);
    EXPECT_EQ(report["after"]["fTotalFragPct"].get<float>(), 0.0f);
    // The report's own "before" figures must agree with what fragcheck counted a moment ago.
    EXPECT_EQ(report["before"]["dwFragmentedFiles"], before["stats"]["dwFragmentedFiles"]);
    EXPECT_TRUE(report["errors"].empty());
    EXPECT_TRUE(report["rebootNeeded"].get<bool>());

    const fatimage::CommandResult fsck = CheckVolume(temp, image, card.offset);
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    // The same listing as before means that names, sizes and dates survived the moves; fsck above
    // covers the cluster chains.
    EXPECT_EQ(fatimage::Run("mdir -/ -a -i " + MtoolsImage(image, card.offset) + " ::/").output, listing);
    const json after = json::parse(RunCli(on + "fragcheck " + fatimage::Quote(card.folder) + " --json").out);
    EXPECT_TRUE(after["items"].empty());
  }
}

// The read-only flag of the raw device the card's volume lies on.
bool ListedReadOnly(const std::string& on, const std::string& rawName) {
  // The helper returns a value, so ASSERT can't be used in it; a raw device that isn't listed adds
  // a failure and reads as not read-only.
  const CliResult volumes = RunCli(on + "volumes --json");
  EXPECT_EQ(volumes.exitCode, 0);
  const json tables = json::parse(volumes.out);
  for (const json& disk : tables["rawDevices"])
    if (disk["strDevice"] == rawName) return (disk["dwDiskFlags"].get<uint32_t>() & 0x10) != 0;
  ADD_FAILURE() << "no raw device " << rawName;
  return false;
}

// A medium that refuses writes whoever asks, root included: the volume
// table names it read-only, and defrag refuses it in one line before any
// move, leaving the card as it was.
void ExpectRefusedAsReadOnly(const std::string& on, const std::string& folder, const std::string& rawName,
                             const std::string& image) {
  EXPECT_TRUE(ListedReadOnly(on, rawName));
  const std::string before = fatimage::ReadHostFile(image);
  const CliResult run = RunCli(on + "defrag " + fatimage::Quote(folder), true);
  EXPECT_EQ(run.exitCode, 2);
  // Equality over stdout and stderr together: this line is all that the command may print.
  EXPECT_EQ(run.out, "klemmick-cli: \"" + folder + "\" lies on read-only media (" + rawName + "); nothing was moved\n");
  // Compared inside EXPECT_TRUE so that a failure doesn't dump two whole images into the log.
  EXPECT_TRUE(fatimage::ReadHostFile(image) == before);
}

TEST(DefragCommandsTest, ReadOnlyMediaAreNamedAndRefusedBeforeAnyMove) {
  fatimage::TempFolder temp;
  const std::string device = temp.File("demo");
  ASSERT_EQ(RunCli("mkdevice " + fatimage::Quote(device) + " --demo").exitCode, 0);
  const std::string on = "--device " + fatimage::Quote(device) + " ";
  const std::string image = device + "/" + kCards[1].image;
  // The card is writable at first, so the flag seen later comes from the changed permissions.
  EXPECT_FALSE(ListedReadOnly(on, "DSK2:"));

  // An image without write permission, which root could still open to write.
  const std::string copy = temp.File("copy.img");
  // Copied before the permissions are taken away, since copy_file carries them over to the copy.
  std::filesystem::copy_file(image, copy);
  std::filesystem::permissions(image, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  ExpectRefusedAsReadOnly(on, kCards[1].folder, "DSK2:", image);

  // A loop device attached read only; attaching one needs root.
  const fatimage::CommandResult loop = fatimage::Run("losetup -r --find --show " + fatimage::Quote(copy));
  // Skipping ends only the loop device part; the checks on the image without write permission have
  // already run.
  if (loop.exitCode != 0) GTEST_SKIP() << "no read-only loop device here: " << loop.output;
  // Detaches the loop device on every way out, a failed ASSERT included. It is declared after temp
  // and so destroyed first, while the backing file still exists. The name is the first line that
  // losetup --show prints.
  struct Detach {
    std::string loopDevice;
    ~Detach() { fatimage::Run("losetup -d " + fatimage::Quote(loopDevice)); }
  } attached{loop.output.substr(0, loop.output.find('\n'))};
  const std::string& loopDevice = attached.loopDevice;
  ASSERT_EQ(RunCli(on + "card attach " + fatimage::Quote(loopDevice) + " --folder 'Loop Card' --raw-name DSK3:")
                .exitCode,
            0);
  // The bytes compared are those of the loop device's backing file.
  ExpectRefusedAsReadOnly(on, "Loop Card", "DSK3:", copy);
}

TEST(DefragCommandsTest, RefusesVolumesWithoutARawFATDevice) {
  fatimage::TempFolder temp;
  const std::string device = temp.File("demo");
  ASSERT_EQ(RunCli("mkdevice " + fatimage::Quote(device) + " --demo").exitCode, 0);
  const std::string on = "--device " + fatimage::Quote(device) + " ";
  // The built-in storage is a volume but can't be defragmented, an unknown card can't be checked,
  // and a trigger of 150 is not accepted.
  EXPECT_EQ(RunCli(on + "defrag 'Built-in Storage'").exitCode, 2);
  EXPECT_EQ(RunCli(on + "fragcheck 'No such card'").exitCode, 2);
  EXPECT_NE(RunCli(on + "defrag 'Storage Card' --trigger 150").exitCode, 0);
}

}  // namespace
