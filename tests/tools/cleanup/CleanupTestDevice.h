#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "storage/FSUtil.h"
#include "tests/TestDevice.h"
#include "tests/app/TestLog.h"
#include "tools/cleanup/CollectResultList.h"

// A device whose object store the test fills through the device's own file
// services, with the log recording warnings and notices in the root.
class CleanupTestDevice {
 public:
  CleanupTestDevice() {
    StartTestLog({"AppLog_LogErr", "AppLog_LogWarn", "AppLog_LogNotice"});
    EXPECT_TRUE(platform::FileSystem::CreateDirectory("\\Program Files"));
    EXPECT_TRUE(platform::FileSystem::CreateDirectory("\\Program Files\\Klemmick"));
  }

  // Creates the folders on the way and the file with its content.
  void Put(const std::string& path, const std::string& content = "x", uint32_t attributes = 0) {
    Folder(CFSUtil::GetParentFolder(path));
    platform::File file;
    ASSERT_TRUE(file.Open(path, platform::File::kWrite, platform::File::kCreateAlways)) << path;
    ASSERT_TRUE(file.Write(content.data(), content.size()));
    EXPECT_TRUE(file.Close());
    if (attributes) {
      ASSERT_TRUE(platform::FileSystem::SetAttributes(path, attributes)) << path;
    }
  }

  void Folder(const std::string& path) {
    std::string partial;
    size_t start = 1;
    while (start <= path.size()) {
      const size_t end = std::min(path.find('\\', start), path.size());
      partial = path.substr(0, end);
      // The folders on the way may be there already.
      EXPECT_TRUE(platform::FileSystem::CreateDirectory(partial) ||
                  platform::LastErrorCode() == platform::kErrorAlreadyExists)
          << partial;
      start = end + 1;
    }
  }

  bool Exists(const std::string& path) const {
    return platform::FileSystem::GetAttributes(path) != platform::kInvalidFileAttributes;
  }

  // Every host file of the device folder with its bytes: the store, its
  // attribute table and the registry.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_device.Folder())) {
      const std::string relative = std::filesystem::relative(entry.path(), m_device.Folder()).string();
      if (relative.find("Klemmick.log") != std::string::npos) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files[relative] = entry.is_directory() ? "<folder>" : std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }

  std::vector<std::string> Log() const { return TestLogLines(m_device); }
  bool Logged(const std::string& line) const {
    const std::vector<std::string> lines = Log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  TestDevice& Device() { return m_device; }

 private:
  TestDevice m_device;
};

// "path (matching rules)" of every result, in list order.
inline std::vector<std::string> Described(const CCollectResultList& results) {
  std::vector<std::string> lines;
  for (const CollectResult& item : results.Items())
    lines.push_back(item.strPath + (item.bFolder ? "\\ (" : " (") + item.strMatchingRules + ")");
  return lines;
}
