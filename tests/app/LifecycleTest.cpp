/*
 * Boots and shuts down the whole application on a simulated device, then looks at what is left in
 * the registry and the log file. With default settings there is no log, yet every setting ends up
 * in the registry; with all levels switched on, the log must begin and end with known lines. Two
 * small helpers cut the file into lines and strip the timestamp, since the clock is not pinned
 * here.
 */
#include <gtest/gtest.h>

#include <regex>

#include "app/Cfg.h"
#include "app/Lifecycle.h"
#include "app/RegHelpers.h"
#include "boot/BootSequence.h"
#include "tests/TestDevice.h"

namespace {

constexpr const char* kLogFile = "Program Files/Klemmick/Klemmick.log";

// Splits at \n and drops the trailing \r. For an empty line find_last_not_of() returns npos, and
// npos + 1 wraps to 0, so the result is an empty string.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line.substr(0, line.find_last_not_of('\r') + 1));
  return lines;
}

// Takes what follows the first "]: ", so the line must carry a log prefix.
std::string MessageOf(const std::string& line) { return line.substr(line.find("]: ") + 3); }

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Cfg = CCfg();
    // The log goes to the program folder by default, and logging does not create a missing folder.
    std::filesystem::create_directories(m_device.StorePath("Program Files/Klemmick"));
  }

  TestDevice m_device;
};

TEST_F(LifecycleTest, VersionAndFolders) {
  EXPECT_EQ(VersionText(), "2.02.129 (WM2003SE, ARM)");
  EXPECT_EQ(ProgramPath(), "\\Program Files\\Klemmick\\Klemmick.exe");
  EXPECT_EQ(ApplicationFolder(), "\\Program Files\\Klemmick");
}

TEST_F(LifecycleTest, DefaultSettingsWriteNoLogButRecordEverySetting) {
  ASSERT_TRUE(BootApplication());
  ShutdownApplication();
  EXPECT_FALSE(std::filesystem::exists(m_device.StorePath(kLogFile)));

  std::string path;
  EXPECT_TRUE(RegReadString(&path, kMakerKey, "QRD_APP", platform::kHKeyLocalMachine));
  EXPECT_EQ(path, ProgramPath());
  for (const SettingDef& def : g_Cfg.Settings()) {
    const std::string key = def.scope == SettingDef::kGlobal ? kSettingsRoot : CCfg::ProfileKey();
    if (def.kind == SettingDef::kString) {
      std::string folder;
      EXPECT_TRUE(RegReadString(&folder, key, def.pchKey, platform::kHKeyLocalMachine));
      EXPECT_EQ(folder, ApplicationFolder());
      continue;
    }
    uint32_t value = 0;
    EXPECT_TRUE(RegReadDWORD(&value, key, def.pchKey, platform::kHKeyLocalMachine)) << def.pchKey;
    EXPECT_EQ(value, static_cast<uint32_t>(def.nDefault)) << def.pchKey;
  }
}

TEST_F(LifecycleTest, FullLogOfABootOnAnEmptyRegistry) {
  for (const char* flag : {"AppLog_LogEmerg", "AppLog_LogAlert", "AppLog_LogCrit", "AppLog_LogErr", "AppLog_LogWarn",
                           "AppLog_LogNotice", "AppLog_LogInfo", "AppLog_LogDebug"})
    EXPECT_TRUE(WriteProfileDWORD(flag, 1));
  ASSERT_TRUE(BootApplication());
  ShutdownApplication();

  const std::vector<std::string> lines = Lines(m_device.ReadStoreFile(kLogFile));
  // Ends the test here on a short log, since fixed indexes are used below.
  ASSERT_GT(lines.size(), 10u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[note @ \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]: )"
                                                    R"(Klemmick v2\.02\.129 \(WM2003SE, ARM\) startup\.\.\.)")))
      << lines[0];
  // Both opening lines come before LoadSettings() reports anything, so the log's own settings must
  // be read ahead of the others.
  EXPECT_EQ(MessageOf(lines[1]), "  Application path: \"\\Program Files\\Klemmick\"");
  EXPECT_EQ(MessageOf(lines[2]), "CCfg::LoadSettings()...");
  EXPECT_EQ(MessageOf(lines[3]), "  Global setting 'GetStorageIDIOCTLFailed', Value=0 [DEFAULT USED]");
  EXPECT_EQ(MessageOf(lines[5]), "  Setting 'ShowHeaderBar', Value=1 [DEFAULT USED]");
  EXPECT_EQ(MessageOf(lines[lines.size() - 2]), "Exiting.");
  EXPECT_EQ(MessageOf(lines.back()), "Finished.");

  const std::string log = m_device.ReadStoreFile(kLogFile);
  for (const char* expected : {"]: CSystem::GetSystemInfo()...", "]: CSystem::MemoryInfo()...",
                               "]: CFATTweak::GetSystemInfo()...", "]: Boot complete\r\n"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected;
  // Even with AppLog_LogInfo on, such lines carry the dbug tag.
  EXPECT_EQ(log.find("[info @"), std::string::npos);
}

}  // namespace
