#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "app/RegHelpers.h"
#include "platform/ErrorCodes.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/registry/HostRegistry.h"
#include "tests/TestDevice.h"
#include "tools/regclean/CRegCleanup.h"

// A fresh device filled from a .reg text and a few store files and
// folders, with the registry cleanup's findings as one line each:
// "K|V|F ROOT|path|value|reason|argument".
class RegCleanupFixture : public ::testing::Test {
 protected:
  static constexpr const char* kRegHeader = "Windows Registry Editor Version 5.00\n\n";

  void SetUp() override { g_Cfg = CCfg(); }

  // Imports the text and writes the hives, as a device holds them on disk.
  void Import(const std::string& regText) {
    platform::host::HostRegistry& registry = platform::host::HostDevice::Current()->Registry();
    std::string error;
    ASSERT_TRUE(registry.ImportText(kRegHeader + regText, "fixture", &error)) << error;
    ASSERT_TRUE(registry.FlushAll(&error)) << error;
  }

  // A store file ("Windows/AppMgr/x.dat") or, with a trailing slash, a folder.
  void Add(const std::string& path) {
    if (!path.empty() && path.back() == '/') {
      std::filesystem::create_directories(m_device.StorePath(path));
      return;
    }
    std::filesystem::create_directories(m_device.StorePath(path).parent_path());
    std::ofstream(m_device.StorePath(path)) << "setup data";
  }

  // Checks by letter: C COM classes, A installations, O orphaned settings,
  // F setup files, E empty open entries, M file types, K empty keys.
  static RegistryCleanupSettings Checks(const std::string& letters) {
    const auto on = [&](char c) { return letters.find(c) != std::string::npos ? 1u : 0u; };
    RegistryCleanupSettings s;
    s.dwCLSIDs = on('C');
    s.dwBadAppInfo = on('A');
    s.dwOrphanedSetting = on('O');
    s.dwInvalidFiles = on('F');
    s.dwEmptyOpenKeys = on('E');
    s.dwInvalidMimeTypes = on('M');
    s.dwEmptyKeys = on('K');
    return s;
  }

  std::vector<REGCLEANUPENTRY> Scan(const RegistryCleanupSettings& settings) {
    std::vector<REGCLEANUPENTRY> entries;
    CRegCleanup scanner;
    scanner.SetSettings(settings);
    scanner.SetEntries(&entries);
    EXPECT_TRUE(scanner.Enumerate());
    return entries;
  }

  static std::string Line(const REGCLEANUPENTRY& e) {
    const char kind = e.IsFile() ? 'F' : e.bIsValue ? 'V' : 'K';
    const std::string root = e.IsFile() ? "" : std::string(RegRootText(e.hRoot)) + " ";
    return std::string(1, kind) + " " + root + e.strPath + "|" + e.strValueName + "|" + std::to_string(e.dwReason) +
           "|" + e.strArgument;
  }

  static std::vector<std::string> Lines(const std::vector<REGCLEANUPENTRY>& entries) {
    std::vector<std::string> lines;
    for (const REGCLEANUPENTRY& e : entries) lines.push_back(Line(e));
    return lines;
  }

  // The lines of a key's section in its hive file on disk ("\"name\"=..."),
  // or nullopt when the hive does not hold the key.
  std::optional<std::string> HiveSection(platform::RegKey root, const std::string& path) const {
    const std::string shortName = root == platform::kHKeyLocalMachine ? "HKLM"
                                  : root == platform::kHKeyCurrentUser ? "HKCU"
                                  : root == platform::kHKeyClassesRoot ? "HKCR"
                                                                       : "HKU";
    std::ifstream in(m_device.Folder() / platform::host::DeviceFolder::kRegistryFolder / (shortName + ".reg"));
    const std::string header = "[" + RegKeyToText(root, path) + "]";
    std::string line;
    while (std::getline(in, line))
      if (line == header) break;
    if (!in) return std::nullopt;
    std::string section;
    while (std::getline(in, line) && !line.empty()) section += line + "\n";
    return section;
  }

  TestDevice m_device;
};
