// klemmick-cli card attach: recording a storage card in the description.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/description/DeviceDescription.h"
#include "tests/cli/CliRunner.h"

namespace {

namespace fs = std::filesystem;
using platform::host::DeviceDescription;

int Cli(const std::string& arguments) { return RunCli(arguments).exitCode; }

// The size counts blocks of 1024 bytes, so 2048 makes a 2 MiB image. The result is the status from
// std::system: 0 means success, but another value is not the plain exit code.
int Mkfs(const fs::path& image) {
  return std::system(("mkfs.fat -C -F 12 '" + image.string() + "' 2048 >/dev/null 2>&1").c_str());
}

class CardAttachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so it needs a writable string, and m_root is set
    // only afterwards.
    std::string pattern = (fs::temp_directory_path() / "klemmick-card-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    m_device = m_root / "dev";
    ASSERT_EQ(Cli("mkdevice '" + m_device.string() + "'"), 0);
  }
  void TearDown() override { fs::remove_all(m_root); }

  int Attach(const std::string& arguments) {
    return Cli("--device '" + m_device.string() + "' card attach " + arguments);
  }

  // A function that returns a value cannot use ASSERT, so after a failed load the test goes on
  // with whatever the description holds.
  DeviceDescription Description() const {
    DeviceDescription description;
    std::string error;
    EXPECT_TRUE(DeviceDescription::Load((m_device / "device.toml").string(), &description, &error)) << error;
    return description;
  }

  fs::path m_root;
  fs::path m_device;
};

TEST_F(CardAttachTest, RecordsCardsAndRefusesClashes) {
  fs::create_directories(m_device / "cards");
  const fs::path inside = m_device / "cards" / "a.img";
  const fs::path outside = m_root / "b.img";
  ASSERT_EQ(Mkfs(inside), 0);
  ASSERT_EQ(Mkfs(outside), 0);
  const fs::path empty = m_root / "empty.img";
  std::ofstream(empty).close();

  EXPECT_EQ(Attach("'" + inside.string() + "' --folder 'Storage Card'"), 0);
  EXPECT_EQ(Attach("'" + outside.string() + "' --folder 'Storage Card2' --raw-name sdm0:"), 0);
  const fs::path link = m_root / "link.img";
  // A hard link is a second name for the same file, so comparing paths alone would not find this
  // clash.
  fs::create_hard_link(outside, link);
  const struct {
    const char* what;
    std::string arguments;
  } refused[] = {
      {"folder taken", "'" + outside.string() + "' --folder 'storage card'"},
      {"raw name taken", "'" + outside.string() + "' --folder Other --raw-name DSK1:"},
      {"unknown raw name", "'" + outside.string() + "' --folder Other --raw-name FOO1:"},
      {"missing image", "'" + (m_root / "none.img").string() + "' --folder Other"},
      {"empty image", "'" + empty.string() + "' --folder Other"},
      {"folder with a backslash", "'" + outside.string() + "' --folder 'a\\b'"},
      {"no folder", "'" + outside.string() + "'"},
      {"image attached already", "'" + inside.string() + "' --folder Other"},
      {"image attached already, by a link", "'" + link.string() + "' --folder Other"},
  };
  for (const auto& r : refused) EXPECT_EQ(Attach(r.arguments), 2) << r.what;

  const DeviceDescription description = Description();
  // Still two cards: the refused commands added no entry.
  ASSERT_EQ(description.cards.size(), 2u);
  EXPECT_EQ(description.cards[0].strImage, "cards/a.img") << "kept relative inside the device folder";
  EXPECT_EQ(description.cards[0].strRawName, "DSK1:");
  EXPECT_EQ(description.cards[0].strFolder, "Storage Card");
  // An image outside the device folder is recorded by its full path with links resolved, hence
  // canonical on the expected side.
  EXPECT_EQ(fs::path(description.cards[1].strImage), fs::canonical(outside));
  EXPECT_EQ(description.cards[1].strRawName, "SDM0:");
  EXPECT_EQ(Cli("--device '" + m_device.string() + "' boot"), 0);
}

// A description written by hand may name a raw device the storage layer
// never looks for: the card still mounts, with a warning.
TEST_F(CardAttachTest, WarnsOfRawNamesThatAreNeverFound) {
  const fs::path image = m_root / "a.img";
  ASSERT_EQ(Mkfs(image), 0);
  ASSERT_EQ(Attach("'" + image.string() + "' --folder 'Storage Card'"), 0);
  DeviceDescription description = Description();
  // Saving the description directly goes round the check in card attach, which refuses unknown raw
  // names.
  description.cards[0].strRawName = "DSK9:";
  std::string error;
  ASSERT_TRUE(description.Save((m_device / "device.toml").string(), &error)) << error;
  const CliResult volumes = RunCli("--device '" + m_device.string() + "' volumes", true);
  EXPECT_EQ(volumes.exitCode, 0);
  EXPECT_NE(volumes.out.find("warning: storage card DSK9: ('" + image.string() +
                             "'): the device looks for raw devices DSK0: to DSK4:"),
            std::string::npos)
      << volumes.out;
  EXPECT_NE(volumes.out.find("\\Storage Card\\VOL:"), std::string::npos) << "the folder is mounted";
}

}  // namespace
