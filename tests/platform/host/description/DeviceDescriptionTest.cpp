/*
 * Checks how a device description is saved and read back, and how a description or folder that
 * cannot be used is refused. Each test works in a temporary folder of its own, where the file is
 * either saved by DeviceDescription or written as raw text and then loaded. The tests compare the
 * loaded fields, or search the error text for the file's path and the reason. The last test goes
 * through HostDevice::Open instead, with a folder that has no description and with one that does
 * not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/description/DeviceDescription.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace {

using platform::host::DeviceDescription;
using platform::host::DeviceFolder;
using platform::host::HostDevice;

class DeviceDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "klemmick-desc-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string, and
    // afterwards it holds the real folder name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    m_path = (m_folder / DeviceFolder::kDescriptionFile).string();
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // Load opens the file. Opening truncates, so each case replaces the one before.
  void Write(const std::string& text) { std::ofstream(m_path) << text; }

  std::filesystem::path m_folder;
  std::string m_path;
};

TEST_F(DeviceDescriptionTest, SaveAndLoadKeepEveryField) {
  DeviceDescription d;
  d.dwScreenWidth = 480;
  d.dwScreenHeight = 640;
  d.dwAnsiCodePage = 1250;
  d.osVersion.strServicePack = "Service Pack 1";
  d.presetId = {0x01, 0xAB};
  d.monthNames[0] = "Janvier";
  // The serial number has leading zeros, which would be lost if it were kept as a number: 0042
  // would come back as 42.
  d.cards.push_back({"cards/a.img", "Storage Card", "DSK1:", "ACME", "0042", true});
  d.folderVolumes.push_back({"Network", "net", platform::host::FolderVolumeDescription::kNetwork});
  std::string error;
  ASSERT_TRUE(d.Save(m_path, &error)) << error;

  DeviceDescription read;
  ASSERT_TRUE(DeviceDescription::Load(m_path, &read, &error)) << error;
  EXPECT_EQ(read.dwScreenWidth, 480u);
  EXPECT_EQ(read.dwAnsiCodePage, 1250u);
  EXPECT_EQ(read.osVersion.strServicePack, "Service Pack 1");
  EXPECT_EQ(read.presetId, d.presetId);
  EXPECT_EQ(read.monthNames[0], "Janvier");
  ASSERT_EQ(read.cards.size(), 1u);
  EXPECT_EQ(read.cards[0].strSerialNumber, "0042");
  EXPECT_TRUE(read.cards[0].bReadOnly);
  ASSERT_EQ(read.folderVolumes.size(), 1u);
  EXPECT_EQ(read.folderVolumes[0].kind, platform::host::FolderVolumeDescription::kNetwork);
}

TEST_F(DeviceDescriptionTest, EmptyFileIsAStockDevice) {
  Write("");
  DeviceDescription read;
  std::string error;
  ASSERT_TRUE(DeviceDescription::Load(m_path, &read, &error)) << error;
  EXPECT_EQ(read.dwScreenWidth, 240u);
  EXPECT_EQ(read.strProgramPath, "\\Program Files\\Klemmick\\Klemmick.exe");
}

TEST_F(DeviceDescriptionTest, MalformedDescriptionsAreRefusedWithTheirReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Each reason is a part of the expected message. 1E52 is a number in TOML, but a floating-point
  // one, so a code page written that way must still be refused. "ABC" has three hex digits, which
  // leaves half a byte over.
  const Case cases[] = {
      {"[screen\nwidth = 1", ":1"},
      {"[screen]\nwidth = \"wide\"", "[screen] width must be a number"},
      {"[screen]\nwidth = -3", "[screen] width must be a number"},
      {"[device]\nansi_code_page = 1E52", "[device] ansi_code_page must be a number"},
      {"[screen]\norientation = 45", "orientation must be 0, 90, 180 or 270"},
      {"[device]\npreset_id = \"ABC\"", "[device] preset_id must be an even number of hex digits"},
      {"[locale]\nday_names = [\"Mon\"]", "[locale] day_names must be a list of 7 strings"},
      {"[[card]]\nfolder = \"Storage Card\"", "image must be given"},
      {"[[card]]\nimage = \"a.img\"\nread_only = \"yes\"", "[card] read_only must be true or false"},
      {"[[volume]]\nfolder = \"X\"\npath = \"x\"\nkind = \"tape\"", "kind must be"},
  };
  for (const Case& c : cases) {
    Write(c.text);
    DeviceDescription read;
    std::string error;
    EXPECT_FALSE(DeviceDescription::Load(m_path, &read, &error)) << c.text;
    EXPECT_NE(error.find(m_path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(DeviceDescriptionTest, FolderWithoutDescriptionIsNotADevice) {
  std::string error;
  // This folder exists but is empty, while the next one is missing, and the two must be told apart
  // in the message.
  EXPECT_FALSE(HostDevice::Open(m_folder.string(), &error));
  EXPECT_NE(error.find("device.toml is missing"), std::string::npos) << error;
  EXPECT_FALSE(HostDevice::Open((m_folder / "nothing").string(), &error));
  EXPECT_NE(error.find("no such device folder"), std::string::npos) << error;
}

}  // namespace
