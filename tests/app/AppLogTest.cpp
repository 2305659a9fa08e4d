/*
 * Runs the application log on a simulated device and compares the text of the file it leaves in
 * the store. The fixture pins the clock and puts the log folder at the store root, so whole lines,
 * timestamp included, can be compared exactly. Switches go into the registry before InitAppLog(),
 * which picks them up; a change made straight to g_AppLogSettings takes effect through
 * ReopenAppLog(). CloseAppLog() can add a line of its own at notice level, so it matters whether a
 * test reads the log before or after closing.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/Lifecycle.h"
#include "platform/Clock.h"
#include "tests/TestDevice.h"

namespace {

constexpr const char* kLogFile = "Klemmick.log";

class AppLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SystemTime t;
    t.wYear = 2006;
    t.wMonth = 3;
    t.wDay = 1;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 7;
    platform::TestHooks::SetLocalTime(t);
    EXPECT_TRUE(WriteProfileString("AppLog_Folder", "\\"));
  }

  void TearDown() override { CloseAppLog(); }

  // Sets the given switch to 1 and writes 0 to the other seven, so nothing from an earlier call
  // stays on. The string_view comparison goes by text, not by pointer.
  void EnableOnly(const char* flag) {
    for (const char* key : {"AppLog_LogEmerg", "AppLog_LogAlert", "AppLog_LogCrit", "AppLog_LogErr",
                            "AppLog_LogWarn", "AppLog_LogNotice", "AppLog_LogInfo", "AppLog_LogDebug"})
      EXPECT_TRUE(WriteProfileDWORD(key, std::string_view(key) == flag ? 1 : 0));
  }

  void WriteEveryKind() {
    LogError("e");
    LogWarning("w");
    LogNotice("n");
    LogInfo("i");
  }

  std::string Log() const { return m_device.ReadStoreFile(kLogFile); }
  bool LogExists() const { return std::filesystem::exists(m_device.StorePath(kLogFile)); }

  TestDevice m_device;
};

TEST_F(AppLogTest, LineFormatAndTags) {
  struct Case {
    const char* flag;
    const char* expected;
  };
  const Case cases[] = {
      {"AppLog_LogErr", "[err! @ 2006-03-01 09:05:07]: e\r\n"},
      {"AppLog_LogWarn", "[warn @ 2006-03-01 09:05:07]: w\r\n"},
      {"AppLog_LogNotice", "[note @ 2006-03-01 09:05:07]: n\r\n"},
      // LogInfo writes at the debug level; nothing is ever tagged "info".
      {"AppLog_LogInfo", "[dbug @ 2006-03-01 09:05:07]: i\r\n"},
      {"AppLog_LogDebug", ""},
      {"AppLog_LogEmerg", ""},
      {"AppLog_LogAlert", ""},
      {"AppLog_LogCrit", ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(m_device.StorePath(kLogFile));
    EnableOnly(c.flag);
    InitAppLog();
    WriteEveryKind();
    // Read before CloseAppLog(), which would add "Finished." to the notice case.
    EXPECT_EQ(Log(), c.expected) << c.flag;
    CloseAppLog();
  }
}

TEST_F(AppLogTest, YearIsPaddedWithSpaces) {
  platform::SystemTime t;
  // Three digits are padded to a width of four with a space; the time fields left unset print as
  // 00:00:00.
  t.wYear = 999;
  t.wMonth = 12;
  t.wDay = 31;
  platform::TestHooks::SetLocalTime(t);
  EnableOnly("AppLog_LogNotice");
  InitAppLog();
  LogNotice("Exiting.");
  EXPECT_EQ(Log(), "[note @  999-12-31 00:00:00]: Exiting.\r\n");
}

TEST_F(AppLogTest, DefaultSettingsCreateNoFileAndTruncationEmptiesIt) {
  InitAppLog();
  WriteEveryKind();
  CloseAppLog();
  EXPECT_FALSE(LogExists());

  // With no level switched on, an existing log is still emptied when truncation is set, and the
  // file itself stays.
  std::ofstream(m_device.StorePath(kLogFile)) << "old line\r\n";
  EXPECT_TRUE(WriteProfileDWORD("AppLog_TruncateLog", 1));
  InitAppLog();
  CloseAppLog();
  EXPECT_TRUE(LogExists());
  EXPECT_EQ(Log(), "");
}

TEST_F(AppLogTest, LinesAppendAndCloseWritesFinishedLast) {
  std::ofstream(m_device.StorePath(kLogFile)) << "kept\r\n";
  EnableOnly("AppLog_LogNotice");
  InitAppLog();
  LogNotice("%s v%s startup...", "Klemmick", VersionText());
  CloseAppLog();
  // A line logged after closing is dropped: it neither reopens the file nor follows "Finished."
  LogNotice("after close");
  EXPECT_EQ(Log(),
            "kept\r\n"
            "[note @ 2006-03-01 09:05:07]: Klemmick v2.02.129 (WM2003SE, ARM) startup...\r\n"
            "[note @ 2006-03-01 09:05:07]: Finished.\r\n");
}

TEST_F(AppLogTest, TextIsConvertedToTheAnsiCodePage) {
  EnableOnly("AppLog_LogNotice");
  InitAppLog();
  LogNotice("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD.");  // e-acute, euro sign, a CJK character
  EXPECT_EQ(Log(), "[note @ 2006-03-01 09:05:07]: caf\xE9 \x80 ?.\r\n");
}

TEST_F(AppLogTest, LongMessagesAreCut) {
  EnableOnly("AppLog_LogNotice");
  InitAppLog();
  // The cut at 2048 applies to the message alone; the prefix and the closing CRLF come on top.
  LogNotice("%s", std::string(3000, 'x'));
  const std::string prefix = "[note @ 2006-03-01 09:05:07]: ";
  EXPECT_EQ(Log(), prefix + std::string(2048, 'x') + "\r\n");
}

TEST_F(AppLogTest, MissingFolderLosesLinesSilentlyAndReopenMovesTheLog) {
  EnableOnly("AppLog_LogNotice");
  EXPECT_TRUE(WriteProfileString("AppLog_Folder", "\\No Such Folder"));
  InitAppLog();
  LogNotice("lost");
  EXPECT_FALSE(std::filesystem::exists(m_device.StorePath("No Such Folder")));

  // Only the settings in memory change here. The registry still names the missing folder, so
  // ReopenAppLog() must work from g_AppLogSettings.
  g_AppLogSettings.strFolder = "\\";
  ReopenAppLog();
  LogNotice("found");
  EXPECT_EQ(Log(), "[note @ 2006-03-01 09:05:07]: found\r\n");
}

TEST_F(AppLogTest, LinesFromManyThreadsStayWhole) {
  EnableOnly("AppLog_LogNotice");
  InitAppLog();
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) LogNotice("thread %d line %03d %s", t, i, std::string(100, 'a' + t));
    });
  for (std::thread& thread : threads) thread.join();

  std::istringstream lines(Log());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // All lines have one length, as t is a single digit and i is padded to three. getline leaves
    // the \r on, hence its place in the sample text. The assertion also keeps the indexes below in
    // range.
    ASSERT_EQ(line.size(), std::string("[note @ 2006-03-01 09:05:07]: thread 0 line 000 \r").size() + 100) << line;
    // The last character is \r, so the 100 letters run from size - 101 to size - 2; the first and
    // last must come from the same thread.
    EXPECT_EQ(line[line.size() - 2], line[line.size() - 101]) << line;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
