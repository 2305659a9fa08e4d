#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "tests/TestDevice.h"

// Starts the application log in the device's root with only the given
// enable settings on ("AppLog_LogNotice", ...).
inline void StartTestLog(std::initializer_list<const char*> enabled) {
  EXPECT_TRUE(WriteProfileString("AppLog_Folder", "\\"));
  for (const char* key : {"AppLog_LogErr", "AppLog_LogWarn", "AppLog_LogNotice", "AppLog_LogInfo"}) {
    bool bOn = false;
    for (const char* name : enabled) bOn = bOn || std::string_view(name) == key;
    EXPECT_TRUE(WriteProfileDWORD(key, bOn ? 1 : 0));
  }
  InitAppLog();
}

// The log's lines as "tag: message", without the time stamps.
inline std::vector<std::string> TestLogLines(const TestDevice& device) {
  std::vector<std::string> lines;
  std::istringstream in(device.ReadStoreFile("Klemmick.log"));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t text = line.find("]: ");
    if (line.size() < 5 || text == std::string::npos) continue;
    lines.push_back(line.substr(1, 4) + ": " + line.substr(text + 3));
  }
  return lines;
}
