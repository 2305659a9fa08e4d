/*
 * Checks the system queries and reports against devices described in small TOML texts. Describe()
 * closes the device, writes the description and opens it again; the test then calls CSystem and
 * compares return values, log lines or the requests the device recorded. Failures are armed with
 * TestHooks::FailRequest() and used up by the requests that hit them. CSystem keeps values between
 * calls, so its caches are reset around each test and after each Describe(). Tests that read the
 * log start it with StartTestLog() once the device is described.
 */
#include "app/System.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/Cfg.h"
#include "app/RegHelpers.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "tests/TestDevice.h"
#include "tests/app/TestLog.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using ::testing::MatchesRegex;

constexpr const char* kKernelRequest = "Device::KernelIoControl";

// The day of the week is taken as given and not worked out from the date, so callers must pass a
// matching one, with 0 for Sunday.
platform::SystemTime MakeTime(int year, int month, int day, int dayOfWeek, int hour, int minute, int second) {
  platform::SystemTime t;
  t.wYear = static_cast<uint16_t>(year);
  t.wMonth = static_cast<uint16_t>(month);
  t.wDay = static_cast<uint16_t>(day);
  t.wDayOfWeek = static_cast<uint16_t>(dayOfWeek);
  t.wHour = static_cast<uint16_t>(hour);
  t.wMinute = static_cast<uint16_t>(minute);
  t.wSecond = static_cast<uint16_t>(second);
  return t;
}

// Wednesday 1 March 2006, 09:05:07.
const platform::SystemTime kMorning = MakeTime(2006, 3, 1, 3, 9, 5, 7);

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override { CSystem::ResetCaches(); }

  // The log is closed while the device that holds its file still exists; m_device is destroyed
  // after TearDown().
  void TearDown() override {
    CloseAppLog();
    CSystem::ResetCaches();
  }

  // Reopens the device with this description.
  void Describe(const std::string& toml) {
    // The description takes effect on opening, so the order is close, write, open.
    EXPECT_TRUE(platform::host::HostDevice::Close());
    std::ofstream(m_device.Folder() / platform::host::DeviceFolder::kDescriptionFile) << toml;
    m_device.Open();
    CSystem::ResetCaches();
  }

  // A host file of the object store with the given size and, when not 0,
  // attributes the host cannot hold (set before the device is reopened).
  void AddStoreFile(const std::string& path, size_t size, uint32_t attributes) {
    std::filesystem::create_directories(m_device.StorePath(path).parent_path());
    std::ofstream(m_device.StorePath(path)) << std::string(size, 'x');
    // One line per file, path and number with a tab between. The lines wait here until
    // ReopenWithAttributes() writes them out; without that call they have no effect.
    if (attributes) m_attributeLines += path + "\t" + std::to_string(attributes) + "\n";
  }

  // Writes the collected attributes into the device folder while the device is closed, so that
  // opening picks them up.
  void ReopenWithAttributes() {
    EXPECT_TRUE(platform::host::HostDevice::Close());
    std::ofstream(m_device.Folder() / "store-attributes.tsv") << m_attributeLines;
    m_device.Open();
  }

  TestDevice m_device;
  std::string m_attributeLines;
};

TEST_F(SystemTest, SystemReportLinesInOrder) {
  // The log shows the processor numbers in hex: oem_id 2577 is 0xa11 and the highest address
  // 2147418111 is 0x7ffeffff. The short ID 0x120 comes from the bytes of "0102"; DeviceIdentifiers
  // has more such pairs.
  Describe(R"(
[os]
major = 4
minor = 21
build = 1088
service_pack = "SP1"
[device]
preset_id = "0A0B"
platform_id = "0102"
oem_info = "Acme PDA"
platform_type = "PocketPC"
[processor]
oem_id = 2577
architecture = 5
level = 4
revision = 3
page_size = 4096
minimum_application_address = 65536
maximum_application_address = 2147418111
active_processor_mask = 1
processors = 1
allocation_granularity = 65536
)");
  EXPECT_TRUE(RegWriteString("Ann", "Ident", "Name", platform::kHKeyLocalMachine));
  StartTestLog({"AppLog_LogNotice", "AppLog_LogInfo"});
  CSystem::GetSystemInfo();
  EXPECT_THAT(TestLogLines(m_device),
              ElementsAre("dbug: CSystem::GetSystemInfo()...", "note:   OS Version: v4.21.1088 (SP1)",
                          "note:   Device name: \"Ann\"",
                          "note:   DeviceID = \"0A0B\", Short = 0x00000120, PlatformID = \"0102\"...",
                          "note:   OEM info: \"Acme PDA\"", "note:   Platform type: \"PocketPC\"",
                          "note:   dwOemId=0xa11",
                          "note:   wProcessorArchitecture=0x5 (PROCESSOR_ARCHITECTURE_ARM), "
                          "si.wProcessorLevel=0x4 (ARMV4), wProcessorRevision=0x3",
                          "note:   dwPageSize=0x1000", "note:   lpMinimumApplicationAddress=0x10000",
                          "note:   lpMaximumApplicationAddress=0x7ffeffff", "note:   dwActiveProcessorMask=0x1",
                          "note:   dwNumberOfProcessors=0x1", "note:   dwAllocationGranularity=0x10000",
                          "dbug: CSystem::GetSystemInfo()"));
}

TEST_F(SystemTest, ProcessorNames) {
  struct Case {
    int architecture;
    int level;
    const char* expected;
  };
  const Case cases[] = {
      {0, 5, "0x0 (PROCESSOR_ARCHITECTURE_INTEL), si.wProcessorLevel=0x5 (Pentium)"},
      {1, 3, "0x1 (PROCESSOR_ARCHITECTURE_MIPS), si.wProcessorLevel=0x3 (MIPS R3000)"},
      {4, 3, "0x4 (PROCESSOR_ARCHITECTURE_SHX), si.wProcessorLevel=0x3 (SH3/SH3-DSP)"},
      {5, 5, "0x5 (PROCESSOR_ARCHITECTURE_ARM), si.wProcessorLevel=0x5 (ARMV5)"},
      {5, 6, "0x5 (PROCESSOR_ARCHITECTURE_ARM), si.wProcessorLevel=0x6 (Unknown)"},
      // A level is named only within its own architecture.
      {4, 5, "0x4 (PROCESSOR_ARCHITECTURE_SHX), si.wProcessorLevel=0x5 (Unknown)"},
      {3, 4, "0x3 (N/A), si.wProcessorLevel=0x4 (Unknown)"},
      {0xFFFF, 4, "0xffff (PROCESSOR_ARCHITECTURE_UNKNOWN), si.wProcessorLevel=0x4 (Unknown)"},
  };
  for (const Case& c : cases) {
    Describe(FormatText("[processor]\narchitecture = %d\nlevel = %d\n", c.architecture, c.level));
    // Each case starts without the old log, so Contains cannot match a line from an earlier one.
    std::filesystem::remove(m_device.StorePath("Klemmick.log"));
    StartTestLog({"AppLog_LogNotice"});
    CSystem::GetSystemInfo();
    const std::string expected = std::string("note:   wProcessorArchitecture=") + c.expected + ", wProcessorRevision=0x0";
    EXPECT_THAT(TestLogLines(m_device), Contains(expected));
  }
}

TEST_F(SystemTest, DeviceIdentifiers) {
  struct Case {
    const char* platformId;
    uint32_t shortId;
  };
  // The expected values fit a sum that adds each byte and then shifts left by four bits: (0 +
  // 0x01) << 4 is 0x10, and (0x10 + 0x02) << 4 is 0x120. With eight bytes of 0x11 the seventh step
  // reaches 0x122222210 and loses its top digit, and the eighth gives 0x22222210 again.
  const Case cases[] = {
      {"0102", 0x120},
      {"FF", 0xFF0},
      // The sum keeps shifting out of 32 bits.
      {"1111111111111111", 0x22222210},
  };
  for (const Case& c : cases) {
    Describe(FormatText("[device]\npreset_id = \"00FF\"\nplatform_id = \"%s\"\n", c.platformId));
    std::string deviceId, platformId;
    uint32_t shortId = 1;
    ASSERT_TRUE(CSystem::GetDeviceID(&deviceId, &platformId, &shortId)) << c.platformId;
    EXPECT_EQ(deviceId, "00FF");
    EXPECT_EQ(platformId, c.platformId);
    EXPECT_EQ(shortId, c.shortId) << c.platformId;
  }
}

TEST_F(SystemTest, LongIdentifierTakesTheSecondRequest) {
  const std::string longId(2 * 120, 'A');  // 120 bytes: the record outgrows the first 100
  Describe("[device]\nplatform_id = \"" + longId + "\"\n");
  std::string deviceId, platformId;
  uint32_t shortId = 0;
  ASSERT_TRUE(CSystem::GetDeviceID(&deviceId, &platformId, &shortId));
  EXPECT_EQ(platformId, longId);

  // Only the second request fails now.
  StartTestLog({"AppLog_LogWarn", "AppLog_LogErr"});
  // One failure, after one request is let through. The [2] in the warning below tells which
  // request failed.
  platform::TestHooks::FailRequest(kKernelRequest, platform::kErrorGenFailure, 1, 1);
  EXPECT_FALSE(CSystem::GetDeviceID(&deviceId, &platformId, &shortId));
  EXPECT_THAT(TestLogLines(m_device),
              ElementsAre("warn: CSystem::GetDeviceID() IOCTL_HAL_GET_DEVICEID FAILED [2]...",
                          "err!: Error code: 0x1f, description: A device attached to the system is not functioning."));
}

TEST_F(SystemTest, FailedFirstRequestLeavesTheReportEmpty) {
  StartTestLog({"AppLog_LogWarn", "AppLog_LogErr", "AppLog_LogNotice"});
  // The report goes on after this failure with empty IDs and a short ID of 0. The other notices
  // are therefore in the log too, and the check asks only for these three lines.
  platform::TestHooks::FailRequest(kKernelRequest, platform::kErrorNotSupported);
  CSystem::GetSystemInfo();
  EXPECT_THAT(TestLogLines(m_device),
              IsSupersetOf({"warn: CSystem::GetDeviceID() IOCTL_HAL_GET_DEVICEID FAILED [1]...",
                            "err!: Error code: 0x32, description: The request is not supported.",
                            "note:   DeviceID = \"\", Short = 0x00000000, PlatformID = \"\"..."}));
}

TEST_F(SystemTest, OwnerNameFallsBackToMyDevice) {
  EXPECT_EQ(CSystem::GetOwnerName(), "My Device");
  EXPECT_TRUE(RegWriteString("", "Ident", "Name", platform::kHKeyLocalMachine));
  EXPECT_EQ(CSystem::GetOwnerName(), "My Device");
  EXPECT_TRUE(RegWriteString("Ann's PDA", "Ident", "Name", platform::kHKeyLocalMachine));
  EXPECT_EQ(CSystem::GetOwnerName(), "Ann's PDA");
}

TEST_F(SystemTest, OemInfoIsNotAvailableWhenTheRequestFails) {
  // Two failures are armed and the first two calls use one each. The third call gets the real
  // answer, so "N/A" is not remembered.
  platform::TestHooks::FailRequest("Device::GetParameterText", platform::kErrorNotSupported, 2);
  EXPECT_EQ(CSystem::GetOEMInfo(), "N/A");
  EXPECT_EQ(CSystem::GetPlatformType(), "N/A");
  EXPECT_EQ(CSystem::GetPlatformType(), "PocketPC");
}

TEST_F(SystemTest, MemoryReport) {
  // Chosen to give short figures: 67108864 / 1048576 is 64.00 MB, 1536 / 1024 is 1.50 KB and
  // 3407872 / 1048576 is 3.25 MB.
  Describe("[memory]\ntotal_physical = 67108864\navailable_physical = 1536\nobject_store_size = 3407872\n");
  StartTestLog({"AppLog_LogNotice", "AppLog_LogInfo"});
  CSystem::MemoryInfo();
  // The free object store shrinks as the log grows.
  EXPECT_THAT(TestLogLines(m_device),
              ElementsAre("dbug: CSystem::MemoryInfo()...",
                          "note:   67108864 bytes (64.00 MB) total memory, 1536 bytes (1.50 KB) free memory",
                          MatchesRegex("note:   3407872 bytes \\(3\\.25 MB\\) total storage RAM, "
                                       "[0-9]+ bytes \\(3\\.[0-9]{2} MB\\) free storage RAM"),
                          "dbug: CSystem::MemoryInfo()"));
}

// The free store space is the store's size less the bytes of its files,
// however deep they lie; a link is not followed.
TEST_F(SystemTest, FreeStoreSpaceIsTheStoreLessItsFiles) {
  Describe("[memory]\nobject_store_size = 3407872\n");
  AddStoreFile("Windows/shell.dll", 100, 0);
  AddStoreFile("My Documents/a/b/c/d/e/letter.txt", 5000, 0);
  AddStoreFile("empty.txt", 0, 0);
  // The link leads from one counted folder to another; following it would count the 5000 bytes of
  // letter.txt twice.
  std::filesystem::create_directory_symlink(m_device.StorePath("My Documents"), m_device.StorePath("Windows/docs"));
  // The test's own walk takes in whatever else lies in the store, hence at least 5100 and not
  // exactly 5100 below. recursive_directory_iterator does not descend through links unless told
  // to.
  uint64_t used = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_device.StorePath("")))
    if (entry.is_regular_file() && !entry.is_symlink()) used += entry.file_size();
  ASSERT_GE(used, 5100u);
  EXPECT_EQ(CSystem::GetFreeStoreSize(), 3407872u - used);
  EXPECT_EQ(CSystem::GetStoreSize(), 3407872u);
}

// Without notices in the log the memory report leaves the store alone, and
// the store's size needs no walk either.
TEST_F(SystemTest, TheStoreIsWalkedOnlyForAMemoryReportThatShowsIt) {
  Describe("[memory]\nobject_store_size = 3407872\n");
  // Works as a tripwire: the first walk uses up the failure and gives 0. Since the calls in
  // between leave it armed, neither of them has walked the store.
  platform::TestHooks::FailRequest("ObjectStoreDriver::StoreUsage", platform::kErrorGenFailure);
  StartTestLog({"AppLog_LogInfo"});
  CSystem::MemoryInfo();
  EXPECT_EQ(CSystem::GetStoreSize(), 3407872u);
  // The armed failure still waits for the first walk.
  EXPECT_EQ(CSystem::GetFreeStoreSize(), 0u);
  // The failed walk is not remembered; the next call walks again.
  EXPECT_GT(CSystem::GetFreeStoreSize(), 0u);
}

TEST_F(SystemTest, RomFileSizeWalksOnceAndRemembersTheTotal) {
  // One of the three ROM flags is enough to make a file count, hidden or not: 100 + 30 + 5 is 135.
  // user.txt, which is only hidden, and root.txt stay out.
  constexpr uint32_t kInRom = 0x40, kRomStaticRef = 0x1000, kRomModule = 0x2000, kHidden = 0x2;
  AddStoreFile("Windows/shell.dll", 100, kInRom);
  AddStoreFile("Windows/fonts/tahoma.ttf", 30, kRomModule);
  AddStoreFile("Windows/deep/er/static.bin", 5, kRomStaticRef | kHidden);
  AddStoreFile("Windows/user.txt", 7, kHidden);
  AddStoreFile("root.txt", 11, 0);
  ReopenWithAttributes();

  EXPECT_EQ(CSystem::GetROMFileSize(), 135u);
  uint32_t dwStored = 0;
  // The total must have been stored as a global setting; otherwise the default 0xFFFFFFFF would
  // come back.
  ReadGlobalDWORD(&dwStored, "ROMFileSize", 0xFFFFFFFF);
  EXPECT_EQ(dwStored, 135u);

  // The cache answers from now on, even when the setting changes.
  EXPECT_TRUE(WriteGlobalDWORD("ROMFileSize", 1));
  EXPECT_EQ(CSystem::GetROMFileSize(), 135u);
}

TEST_F(SystemTest, StoredRomFileSizeIsTakenWithoutAWalk) {
  AddStoreFile("Windows/shell.dll", 100, 0x40);
  ReopenWithAttributes();
  EXPECT_TRUE(WriteGlobalDWORD("ROMFileSize", 0x7FFFFFFF));
  // A walk would have given 100, the size of the one ROM file.
  EXPECT_EQ(CSystem::GetROMFileSize(), 0x7FFFFFFFu);

  // Stored as the low 32 bits of an unsigned total: no sign extension.
  CSystem::ResetCaches();
  // Widened as a signed number, this would become 0xFFFFFFFF80000000.
  EXPECT_TRUE(WriteGlobalDWORD("ROMFileSize", 0x80000000));
  EXPECT_EQ(CSystem::GetROMFileSize(), 0x80000000u);
}

TEST_F(SystemTest, TotalDeviceStorageAddsObjectStoreAndRom) {
  Describe("[memory]\nobject_store_size = 1048576\n");
  // The stored ROM size fixes the second part of the sum: 1048576 + 4096 is 1052672.
  EXPECT_TRUE(WriteGlobalDWORD("ROMFileSize", 4096));
  EXPECT_EQ(CSystem::GetTotalDeviceStorage(), 1048576u + 4096u);
}

TEST_F(SystemTest, KeepAwakeResetsTheIdleTimerAtMostEveryTenSeconds) {
  platform::host::HostDevice* device = platform::host::HostDevice::Current();
  // A reset needs at least 10000 ms since the last one: 29999 is 9999 after 20000 and does
  // nothing, 30000 resets and starts the count anew, so the next is due at 40000.
  const uint32_t ticks[] = {20000, 20001, 29999, 30000, 39999, 40000};
  const int expectedResets[] = {1, 1, 1, 2, 2, 3};
  for (size_t i = 0; i < std::size(ticks); ++i) {
    platform::TestHooks::SetTickCount(ticks[i]);
    CSystem::KeepAwake();
    EXPECT_EQ(device->IdleResets(), expectedResets[i]) << "at tick " << ticks[i];
  }
}

TEST_F(SystemTest, KeepAwakeSurvivesTheTickCountWrapping) {
  platform::host::HostDevice* device = platform::host::HostDevice::Current();
  platform::TestHooks::SetTickCount(0xFFFFF000);
  CSystem::KeepAwake();
  // In 32-bit unsigned arithmetic 0x1000 - 0xFFFFF000 is 0x2000, or 8192, still under ten seconds.
  // The later 0x3000 gives 0x4000, or 16384, and resets.
  platform::TestHooks::SetTickCount(0x1000);  // 8192 ms later
  CSystem::KeepAwake();
  EXPECT_EQ(device->IdleResets(), 1);
  platform::TestHooks::SetTickCount(0x3000);
  CSystem::KeepAwake();
  EXPECT_EQ(device->IdleResets(), 2);
}

TEST_F(SystemTest, DatePictures) {
  struct Case {
    const char* picture;
    platform::SystemTime time;
    const char* expected;
  };
  const platform::SystemTime evening = MakeTime(2006, 3, 1, 3, 21, 5, 7);
  // 31 December is day 365, with 364 / 7 = 52 full weeks before it, hence week 53. In the same way
  // 1 March is day 60, and 59 / 7 gives 8 full weeks, hence week 9.
  const platform::SystemTime midnight = MakeTime(2006, 12, 31, 0, 0, 30, 0);
  const platform::SystemTime noon = MakeTime(2006, 7, 4, 2, 12, 0, 0);
  const Case cases[] = {
      {"d dd ddd dddd ddddd", kMorning, "1 01 Wed Wednesday ???"},
      {"M MM MMM MMMM MMMMM", kMorning, "3 03 Mar March ???"},
      {"y yy yyy yyyy", kMorning, "2006 06 ??? 2006"},
      {"h hh hhh H HH", evening, "9 09 ??? 21 21"},
      {"m mm mmm s ss", kMorning, "5 05 ??? 7 07"},
      {"t tt ttt", kMorning, "A AM ???"},
      {"h:mm tt", evening, "9:05 PM"},
      {"h:mm tt", midnight, "12:30 AM"},
      {"h:mm tt", noon, "12:00 PM"},
      {"q qq", kMorning, "1 ???"},
      {"q", midnight, "4"},
      // 1 January 2006 was a Sunday: 1 March starts week 9, 31 December is in week 53.
      {"w ww www", kMorning, "9 09 ???"},
      {"w", midnight, "53"},
      {"'day' d 'at' h", kMorning, "day 1 at 9"},
      {"yyyy-MM-dd, 'unclosed h", kMorning, "2006-03-01, unclosed h"},
      {"dd.MM. [x]", kMorning, "01.03. [x]"},
      {"", kMorning, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CSystem::ExpandDatePicture(c.picture, c.time), c.expected) << c.picture;
}

TEST_F(SystemTest, DateTextUsesTheLocalePictures) {
  Describe("[locale]\nlong_date = \"dddd, MMMM dd, yyyy\"\nshort_date = \"M/d/yy\"\ntime = \"h:mm:ss tt\"\n");
  std::string text;
  // The second argument leaves out the time, and the fourth picks the short date picture.
  CSystem::GetDateText(kMorning, false, &text, false);
  EXPECT_EQ(text, "Wednesday, March 01, 2006, 9:05:07 AM");
  CSystem::GetDateText(kMorning, true, &text, true);
  EXPECT_EQ(text, "3/1/06");
  CSystem::GetDateText(kMorning, false, &text, true);
  EXPECT_EQ(text, "3/1/06, 9:05:07 AM");
  // A year of 0 gives "N/A" in place of a formatted date.
  CSystem::GetDateText(MakeTime(0, 3, 1, 3, 9, 5, 7), false, &text, false);
  EXPECT_EQ(text, "N/A");
}

TEST_F(SystemTest, SpecialFolders) {
  const std::pair<int, const char*> cases[] = {
      {1, "\\Windows"},
      {2, "\\My Documents"},
      {3, "\\Program Files"},
      {4, "\\Windows\\Start Menu"},
      {5, "\\Windows\\Start Menu\\Programs"},
      {0, ""},
      {6, ""},
  };
  for (const auto& [number, expected] : cases) EXPECT_EQ(CSystem::GetSpecialFolder(number), expected) << number;
}

TEST_F(SystemTest, ShellRequestsAndTheirTrace) {
  StartTestLog({"AppLog_LogInfo"});
  // std::nullopt is traced as NULL and leaves the part after the last bar of the recorded request
  // empty.
  CSystem::ExecFile("\\Windows\\pword.exe", std::nullopt, false);
  // Goes through ExecFile() with fexplore as the program and the folder as its parameter, so the
  // ExecFile lines stand between the two ExploreFolder lines.
  CSystem::ExploreFolder("\\My Documents");
  EXPECT_THAT(platform::host::HostDevice::Current()->ShellRequests(),
              ElementsAre("open|\\Windows\\pword.exe|", "explore|fexplore|\\My Documents"));
  EXPECT_THAT(TestLogLines(m_device),
              ElementsAre("dbug: CSystem::ExecFile(pchFullPath = \\Windows\\pword.exe, pchParams = NULL, "
                          "bExplore = FALSE)...",
                          "dbug: CSystem::ExecFile()", "dbug: CSystem::ExploreFolder(\\My Documents)...",
                          "dbug: CSystem::ExecFile(pchFullPath = fexplore, pchParams = \\My Documents, "
                          "bExplore = TRUE)...",
                          "dbug: CSystem::ExecFile()", "dbug: CSystem::ExploreFolder()"));
}

TEST_F(SystemTest, SoftResetAsksTheKernel) {
  int resets = 0;
  // The handler is called for the reset, which lets the test go on and count it.
  platform::TestHooks::SetSoftResetHandler([&] { ++resets; });
  StartTestLog({"AppLog_LogNotice"});
  CSystem::__SoftReset();
  EXPECT_EQ(resets, 1);
  EXPECT_THAT(TestLogLines(m_device), ElementsAre("note: CSystem::__SoftReset()"));
}

TEST_F(SystemTest, SystemErrorReportSetsTheLastError) {
  StartTestLog({"AppLog_LogErr"});
  // The code comes from the caller, not from the last error, and is left there afterwards.
  CSystem::ReportSystemError(platform::kErrorAccessDenied);
  EXPECT_EQ(platform::LastErrorCode(), platform::kErrorAccessDenied);
  EXPECT_THAT(TestLogLines(m_device), ElementsAre("err!: Error code: 0x5, description: Access is denied."));
}

TEST_F(SystemTest, BytesToHexText) {
  const uint8_t bytes[] = {0x01, 0xab, 0xff, 0x00};
  EXPECT_EQ(CSystem::BytesToHexText(bytes, std::size(bytes)), "0x01 0xab 0xff 0x00");
  // Only the given number of bytes is converted, and no space follows the last one.
  EXPECT_EQ(CSystem::BytesToHexText(bytes, 1), "0x01");
  EXPECT_EQ(CSystem::BytesToHexText(nullptr, 0), "");
}

}  // namespace
