/*
 * Checks the storage report that CFATTweak writes to the log out of registry values. A test first
 * fills the registry through SetNumber and SetText where it needs values, then opens the log with
 * StartTestLog, runs the report, and reads the text back with TestLogLines or ProfileLines. The
 * names given to StartTestLog choose which kinds of line appear, so the expected line counts
 * depend on them. Lines starting "note:" carry the values, and lines starting "dbug:" mark where a
 * call begins and ends.
 */
#include "storage/FATTweak.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/RegHelpers.h"
#include "tests/TestDevice.h"
#include "tests/app/TestLog.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr const char* kStorageManager = "System\\StorageManager";
constexpr const char* kProfiles = "System\\StorageManager\\Profiles";

class FATTweakTest : public ::testing::Test {
 protected:
  // Runs before the members of the fixture are destroyed, so the log is closed while m_device
  // still exists.
  void TearDown() override { CloseAppLog(); }

  // An ASSERT in a helper returns from the helper and not from the test, so after a failed write
  // the test goes on and its later expectations fail as well.
  static void SetNumber(const std::string& key, const char* name, uint32_t value) {
    ASSERT_TRUE(RegWriteDWORD(value, key, name, platform::kHKeyLocalMachine));
  }
  static void SetText(const std::string& key, const char* name, const char* value) {
    ASSERT_TRUE(RegWriteString(value, key, name, platform::kHKeyLocalMachine));
  }

  // The report lines of one profile, from its trace line to the next.
  std::vector<std::string> ProfileLines(const std::string& displayName) const {
    // Both searches rely on the trace lines, so a test must switch on AppLog_LogInfo to use this.
    // The closing line carries no profile name, which is why the second search starts at the
    // opening line found by the first. If the opening line is missing, the second search covers an
    // empty range and the result is empty.
    const std::vector<std::string> lines = TestLogLines(m_device);
    auto first = std::find(lines.begin(), lines.end(),
                           "dbug: CFATTweak::DumpSMProfileSettings('" + displayName + "')...");
    auto last = std::find(first, lines.end(), "dbug: CFATTweak::DumpSMProfileSettings()");
    if (first == lines.end() || last == lines.end()) return {};
    return std::vector<std::string>(first + 1, last);
  }

  TestDevice m_device;
};

// The eight lines of a profile without values, in report order; ElementsAreArray compares the
// order too.
std::vector<std::string> AllNotAvailable() {
  return {"note:   Friendly file system name: N/A", "note:   Store name: N/A", "note:   Base mount name: N/A",
          "note:   Auto-format: N/A",   "note:   Auto-mount: N/A", "note:   Auto-partition: N/A",
          "note:   Default file system: N/A", "note:   File system module: N/A"};
}

TEST_F(FATTweakTest, EmptyRegistryReportsEverythingAsNotAvailable) {
  StartTestLog({"AppLog_LogNotice", "AppLog_LogInfo"});
  CFATTweak::GetSystemInfo();
  const std::vector<std::string> lines = TestLogLines(m_device);
  // Must stop the test here, because the next statement copies four lines and would run past the
  // end of a shorter log.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              ElementsAre("dbug: CFATTweak::GetSystemInfo()...", "note:   PNPUnloadDelay: N/A",
                          "note:   PnPWaitIoDelay: -1 milliseconds (assuming same as PNPUnloadDelay)",
                          "note:   FSDMGR PNP thread priority: N/A"));
  EXPECT_EQ(lines.back(), "dbug: CFATTweak::GetSystemInfo()");
  for (const char* name : {"Default", "Compact Flash/PCMCIA", "SD Card", "MMC Card", "Hard disk", "SD/MMC card"})
    EXPECT_THAT(ProfileLines(name), ElementsAreArray(AllNotAvailable())) << name;
  // Four lines open the report (one trace line and three values), six profiles take ten each
  // (eight values between two trace lines), and one trace line closes it: 65.
  EXPECT_EQ(lines.size(), 4u + 6 * 10 + 1);
}

TEST_F(FATTweakTest, StorageManagerValues) {
  SetNumber(kStorageManager, "PNPUnloadDelay", 4096);
  // A stored 0 must be printed as 0 and not be taken for a missing value, which would read N/A.
  SetNumber(kStorageManager, "PNPThreadPrio256", 0);
  StartTestLog({"AppLog_LogNotice"});
  CFATTweak::GetSystemInfo();
  // Added after the first report, so that one log holds both forms: the delay borrowed from
  // PNPUnloadDelay, then the delay with a value of its own.
  SetNumber(kStorageManager, "GetPnPWaitIoDelay", 500);
  CFATTweak::GetSystemInfo();
  // With trace lines off, a report is 3 + 48 = 51 lines. The second one therefore starts at index
  // 51, and its PnPWaitIoDelay line is at index 52.
  constexpr size_t kReportLines = 3 + 6 * 8;
  const std::vector<std::string> lines = TestLogLines(m_device);
  ASSERT_EQ(lines.size(), 2 * kReportLines);
  EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              ElementsAre("note:   PNPUnloadDelay: 4096 milliseconds",
                          "note:   PnPWaitIoDelay: 4096 milliseconds (assuming same as PNPUnloadDelay)",
                          "note:   FSDMGR PNP thread priority: 0"));
  EXPECT_EQ(lines[kReportLines + 1], "note:   PnPWaitIoDelay: 500 milliseconds");
}

TEST_F(FATTweakTest, ProfileValuesAndTheirForms) {
  // The Default profile lives in the Profiles key itself.
  SetText(kProfiles, "FriendlyName", "");
  SetText(kProfiles, "Name", "Storage Card");
  SetText(kProfiles, "Folder", "Storage Card");
  SetNumber(kProfiles, "AutoFormat", 0);
  // Neither 0 nor 1, to show that a number other than 1 is also reported as TRUE.
  SetNumber(kProfiles, "AutoMount", 2);
  SetText(kProfiles, "DefaultFileSystem", "FATFS");
  SetText(kProfiles, "DLL", "fatfsd.dll");
  SetText(std::string(kProfiles) + "\\SDMemory", "Folder", "SD Card");
  SetNumber(std::string(kProfiles) + "\\SDMemory", "AutoPart", 1);
  StartTestLog({"AppLog_LogNotice", "AppLog_LogInfo"});
  CFATTweak::GetSystemInfo();
  EXPECT_THAT(ProfileLines("Default"),
              ElementsAre("note:   Friendly file system name: N/A", "note:   Store name: Storage Card",
                          "note:   Base mount name: Storage Card", "note:   Auto-format: FALSE",
                          "note:   Auto-mount: TRUE", "note:   Auto-partition: N/A",
                          "note:   Default file system: FATFS", "note:   File system module: fatfsd.dll"));
  // Values of the Default profile are not inherited: AutoMount is set there, yet this profile
  // still shows N/A for it.
  EXPECT_THAT(ProfileLines("SD Card"),
              ElementsAre("note:   Friendly file system name: N/A", "note:   Store name: N/A",
                          "note:   Base mount name: SD Card", "note:   Auto-format: N/A", "note:   Auto-mount: N/A",
                          "note:   Auto-partition: TRUE", "note:   Default file system: N/A",
                          "note:   File system module: N/A"));
  EXPECT_THAT(ProfileLines("MMC Card"), ElementsAreArray(AllNotAvailable()));
}

TEST_F(FATTweakTest, WithNoticesOffOnlyTraceLinesAreWritten) {
  StartTestLog({"AppLog_LogInfo"});
  EXPECT_TRUE(CFATTweak::Initialize());
  // The first argument names the registry subkey and the second is the name shown in the trace
  // line.
  CFATTweak::DumpSMProfileSettings("SDMemory", "SD Card");
  EXPECT_TRUE(CFATTweak::Finalize());
  EXPECT_THAT(TestLogLines(m_device),
              ElementsAre("dbug: CFATTweak::Initialize()...", "dbug: CFATTweak::Initialize()",
                          "dbug: CFATTweak::DumpSMProfileSettings('SD Card')...",
                          "dbug: CFATTweak::DumpSMProfileSettings()", "dbug: CFATTweak::Finalize()...",
                          "dbug: CFATTweak::Finalize()"));
}

}  // namespace
