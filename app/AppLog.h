#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/FormatText.h"

// The program's diagnostic trace, "Klemmick.log" in the folder of the
// AppLog_Folder setting. Off by default; each entry point has its own
// enable flag and tests it before any formatting.

enum LogLevel : uint32_t {
  kLogEmergency = 1,
  kLogAlert = 2,
  kLogCritical = 4,
  kLogError = 8,
  kLogWarning = 16,
  kLogNotice = 32,
  kLogInformation = 64,
  kLogDebug = 128,
};

// The log settings block: folder, truncate flag, then the eight enable
// flags in level order. The Debug settings page edits it directly.
struct AppLogSettings {
  std::string strFolder;
  uint32_t dwTruncateLog = 0;
  uint32_t dwLogEmerg = 0;
  uint32_t dwLogAlert = 0;
  uint32_t dwLogCrit = 0;
  uint32_t dwLogErr = 0;
  uint32_t dwLogWarn = 0;
  uint32_t dwLogNotice = 0;
  uint32_t dwLogInfo = 0;
  uint32_t dwLogDebug = 0;
};

extern AppLogSettings g_AppLogSettings;

// Reads the log settings, builds the path, truncates when asked, opens.
void InitAppLog();
// Rebuilds the path from the (possibly new) folder and opens it again.
void ReopenAppLog();
// Writes "Finished." and closes the log; nothing is written after it.
void CloseAppLog();
// The log file's device path as the settings give it now.
std::string AppLogPath();

// Writes one formatted message at a level, if the log is open.
void WriteLogLine(uint32_t level, std::string_view message);

template <typename... Args>
void LogError(std::string_view format, const Args&... args) {
  if (g_AppLogSettings.dwLogErr) WriteLogLine(kLogError, FormatText(format, args...));
}

template <typename... Args>
void LogWarning(std::string_view format, const Args&... args) {
  if (g_AppLogSettings.dwLogWarn) WriteLogLine(kLogWarning, FormatText(format, args...));
}

template <typename... Args>
void LogNotice(std::string_view format, const Args&... args) {
  if (g_AppLogSettings.dwLogNotice) WriteLogLine(kLogNotice, FormatText(format, args...));
}

// Enabled by AppLog_LogInfo, written at the debug level ("dbug").
template <typename... Args>
void LogInfo(std::string_view format, const Args&... args) {
  if (g_AppLogSettings.dwLogInfo) WriteLogLine(kLogDebug, FormatText(format, args...));
}
