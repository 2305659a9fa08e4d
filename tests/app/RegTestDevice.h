/*
 * Creates throwaway device folders for registry tests and opens one as the current device. A test
 * may make more folders with the same helper, and all of them are removed at the end.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/TestHooks.h"
#include "platform/host/HostDevice.h"

// An empty device in a temporary folder, open for the length of one test.
class RegTestDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder = MakeEmptyDevice();
    OpenDevice(m_folder);
  }

  void TearDown() override {
    // Armed failures are cleared before Close runs, and the device is closed before its folders
    // are deleted beneath it.
    platform::TestHooks::Reset();
    platform::host::HostDevice::Close();
    for (const std::filesystem::path& folder : m_folders) std::filesystem::remove_all(folder);
  }

  std::filesystem::path MakeEmptyDevice() {
    // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards holds
    // the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "klemmick-reg-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    const std::filesystem::path folder(pattern);
    m_folders.push_back(folder);
    // The temporary stream creates an empty description file and closes it at once.
    std::ofstream(folder / platform::host::HostDevice::kDescriptionFile);
    std::filesystem::create_directory(folder / platform::host::HostDevice::kRegistryFolder);
    return folder;
  }

  void OpenDevice(const std::filesystem::path& folder) {
    std::string error;
    ASSERT_TRUE(platform::host::HostDevice::Open(folder.string(), &error)) << error;
  }

  std::filesystem::path m_folder;

 private:
  std::vector<std::filesystem::path> m_folders;
};
