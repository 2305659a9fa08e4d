/*
 * Checks that DeviceFolder makes folders HostDevice can open, refuses paths that are already
 * taken, and converts between host paths and the paths a description stores. The tests work below
 * a temporary root. Opening a made folder sets the current device, which the teardown closes
 * before it deletes the root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace {

namespace fs = std::filesystem;
using platform::host::DeviceDescription;
using platform::host::DeviceFolder;
using platform::host::HostDevice;

class DeviceFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "klemmick-folder-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
  }
  void TearDown() override {
    // Close is expected to succeed after every test, including those that opened no device.
    EXPECT_TRUE(HostDevice::Close());
    fs::remove_all(m_root);
  }

  fs::path m_root;
};

// A made folder is one the device opens, with the description it was given
// or, without one, a stock handheld.
TEST_F(DeviceFolderTest, MadeFoldersOpenAsDevices) {
  DeviceDescription turned;
  turned.dwOrientation = 90;
  const struct {
    const char* name;
    const DeviceDescription* description;
    uint32_t orientation;
  } cases[] = {{"stock", nullptr, 0}, {"turned", &turned, 90}};
  for (const auto& c : cases) {
    const std::string path = (m_root / c.name).string();
    std::string error;
    ASSERT_TRUE(DeviceFolder::Create(path, c.description, &error)) << error;
    const DeviceFolder folder(path);
    EXPECT_TRUE(fs::is_directory(folder.StoreFolder())) << c.name;
    EXPECT_TRUE(fs::is_directory(folder.RegistryFolder())) << c.name;
    // The loop does not close the device in between, so the second Open also has to take over from
    // the first.
    ASSERT_TRUE(HostDevice::Open(path, &error)) << error;
    EXPECT_EQ(HostDevice::Current()->Description().dwOrientation, c.orientation) << c.name;
    EXPECT_EQ(HostDevice::Current()->Layout().DescriptionFile(), (fs::path(path) / "device.toml").string());
  }
}

TEST_F(DeviceFolderTest, RefusesAFolderInTheWayAndLeavesIt) {
  const fs::path full = m_root / "full";
  fs::create_directory(full);
  std::ofstream(full / "notes.txt") << "mine";
  const fs::path file = m_root / "file";
  std::ofstream(file) << "a file";
  std::string error;
  EXPECT_FALSE(DeviceFolder::Create(full.string(), nullptr, &error));
  EXPECT_NE(error.find("is not empty"), std::string::npos) << error;
  EXPECT_FALSE(DeviceFolder::Create(file.string(), nullptr, &error));
  EXPECT_NE(error.find("this is a file"), std::string::npos) << error;
  // The refusal must come before anything is created, so neither the store nor a description may
  // appear beside the user's file.
  EXPECT_FALSE(fs::exists(full / "store"));
  EXPECT_FALSE(fs::exists(full / "device.toml"));
}

// Paths the description keeps are relative inside the folder, so the
// folder can move, and absolute outside it.
TEST_F(DeviceFolderTest, KeepsPathsInsideRelative) {
  const DeviceFolder folder((m_root / "dev").string());
  fs::create_directories(m_root / "dev" / "cards");
  // No image file is created here, only its folder, so a path must be convertible before its file
  // exists.
  EXPECT_EQ(folder.StoredPath((m_root / "dev" / "cards" / "a.img").string()), "cards/a.img");
  // As text this path starts with the device folder, but the ".." leads out of it. A plain prefix
  // comparison would take it for an inside path, so the path has to be resolved first, which is
  // why the expected value uses the canonical root.
  EXPECT_EQ(folder.StoredPath((m_root / "dev" / ".." / "b.img").string()), fs::canonical(m_root).string() + "/b.img");
  EXPECT_EQ(folder.HostPath("cards/a.img"), (m_root / "dev" / "cards" / "a.img").string());
  EXPECT_EQ(folder.HostPath("/media/card.img"), "/media/card.img");
}

}  // namespace
