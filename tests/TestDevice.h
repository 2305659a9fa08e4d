/*
 * Gives a test its own device on disk: construction makes a uniquely named folder, creates the
 * device in it and opens it, and destruction closes the device before deleting the folder.
 * Failures are reported through gtest rather than thrown.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/AppLog.h"
#include "platform/TestHooks.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"

// An empty device in a temporary folder (description, object store,
// registry), open while the object lives; removed afterwards.
class TestDevice {
 public:
  TestDevice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "klemmick-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
    // call.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    m_folder = pattern;
    std::string error;
    if (!platform::host::DeviceFolder::Create(m_folder.string(), nullptr, &error)) ADD_FAILURE() << error;
    Open();
  }

  ~TestDevice() {
    platform::TestHooks::Reset();
    std::string error;
    EXPECT_TRUE(platform::host::HostDevice::Close(&error)) << error;
    // The log settings are global, so changes made by one test would otherwise carry over into the
    // next.
    g_AppLogSettings = AppLogSettings();
    std::filesystem::remove_all(m_folder);
  }

  // ASSERT_TRUE returns from the enclosing function, which must be void, so it cannot stand in the
  // constructor itself.
  void Open() {
    std::string error;
    ASSERT_TRUE(platform::host::HostDevice::Open(m_folder.string(), &error)) << error;
  }

  const std::filesystem::path& Folder() const { return m_folder; }

  // The host file of an object-store path such as "Program Files/x.log".
  std::filesystem::path StorePath(const std::string& relative) const {
    // A leading '/' in relative would make operator/ discard the store folder.
    return std::filesystem::path(platform::host::DeviceFolder(m_folder.string()).StoreFolder()) / relative;
  }

  std::string ReadStoreFile(const std::string& relative) const {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(StorePath(relative), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

 private:
  std::filesystem::path m_folder;
};
