#include "app/AppLog.h"

#include <atomic>
#include <mutex>

#include "app/Cfg.h"
#include "app/Lifecycle.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Text.h"

AppLogSettings g_AppLogSettings;

namespace {

constexpr const char* kLogFileName = "Klemmick.log";
constexpr size_t kMaxMessageChars = 2048;

// The log object: the path lines go to, and whether the log is open.
// Every line is a complete open-append-close cycle under one lock, so lines
// written at once by several threads neither interleave nor get lost.
struct AppLogState {
  std::mutex mutex;
  std::string strPath;
  std::atomic<bool> bOpen = false;
};

AppLogState g_log;

const char* LevelTag(uint32_t level) {
  switch (level) {
    case kLogEmergency: return "emrg";
    case kLogAlert: return "alrt";
    case kLogCritical: return "crit";
    case kLogError: return "err!";
    case kLogWarning: return "warn";
    case kLogNotice: return "note";
    case kLogInformation: return "info";
    case kLogDebug: return "dbug";
  }
  return "????";
}

void BuildPath() {
  std::lock_guard lock(g_log.mutex);
  g_log.strPath = FormatText("%s\\%s", g_AppLogSettings.strFolder, kLogFileName);
}

// The log is the program's last report: a line the file cannot take has
// nowhere else to go and is dropped.
void AppendToFile(const std::string& path, const std::string& line) {
  const std::string ansi = platform::Utf8ToAnsi(line, platform::Device::AnsiCodePage());
  platform::File file;
  if (!file.Open(path, platform::File::kWrite, platform::File::kOpenAlways) || !file.Seek(0, platform::File::kEnd))
    return;
  (void)file.Write(ansi.data(), ansi.size());
  (void)file.Close();
}

}  // namespace

void InitAppLog() {
  // The log's own settings are read while it is closed, so they never
  // show in it, even when the log is started again.
  g_log.bOpen = false;
  AppLogSettings& s = g_AppLogSettings;
  ReadProfileString(&s.strFolder, "AppLog_Folder", ApplicationFolder());
  // The flags are the table's numbers that LoadSettings leaves to the log.
  for (const SettingDef& def : g_Cfg.Settings()) {
    if (def.kind == SettingDef::kDword && !def.bLoadedBySettings)
      ReadProfileDWORD(static_cast<uint32_t*>(def.pValue), def.pchKey, static_cast<uint32_t>(def.nDefault));
  }
  BuildPath();
  // A log that cannot be emptied goes on at its end.
  if (s.dwTruncateLog) {
    platform::File file;
    (void)file.Open(g_log.strPath, platform::File::kWrite, platform::File::kCreateAlways);
  }
  g_log.bOpen = true;
}

void ReopenAppLog() {
  BuildPath();
  g_log.bOpen = true;
}

void CloseAppLog() {
  LogNotice("Finished.");
  std::lock_guard lock(g_log.mutex);
  g_log.bOpen = false;
}

std::string AppLogPath() {
  std::lock_guard lock(g_log.mutex);
  return g_log.strPath;
}

void WriteLogLine(uint32_t level, std::string_view message) {
  if (!g_log.bOpen) return;
  const platform::SystemTime now = platform::Clock::LocalTime();
  const std::string line =
      FormatText("[%s @ %4d-%02d-%02d %02d:%02d:%02d]: %s\r\n", LevelTag(level), now.wYear, now.wMonth, now.wDay,
                 now.wHour, now.wMinute, now.wSecond, platform::CutUtf16(message, kMaxMessageChars));
  std::lock_guard lock(g_log.mutex);
  if (!g_log.bOpen) return;
  // Logging must not disturb the error the caller is about to report.
  const uint32_t lastError = platform::LastErrorCode();
  AppendToFile(g_log.strPath, line);
  platform::SetLastErrorCode(lastError);
}
