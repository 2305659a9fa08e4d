#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/FormatText.h"
#include "app/StringTable.h"
#include "platform/Text.h"

// Small helpers every page uses: texts from the string table, the wait
// cursor, keeping the interface alive during long work, and help files.

// Longest text a page loads or formats, in UTF-16 units.
constexpr size_t kMaxPageText = 1024;

// String n of the string table, cut to kMaxPageText.
std::string LoadPageText(uint32_t nID);
inline QString LoadQText(uint32_t nID) { return QString::fromStdString(LoadPageText(nID)); }

// String n formatted printf-style with the arguments, cut to kMaxPageText.
template <typename... Args>
QString FormatPageText(uint32_t nID, const Args&... args) {
  return QString::fromStdString(platform::CutUtf16(FormatText(LoadPageText(nID), args...), kMaxPageText));
}

// The wait cursor stays while at least one BeginWait is open; the cursor
// of before the first one comes back at the last EndWait.
void BeginWait();
void EndWait();
// Forgets open waits (at start-up) and restores the normal cursor.
void ResetWaitCursor();
int WaitNesting();

// Processes the events waiting now. 0 when the application was asked to
// quit (the request stays in force for the main loop), 1 otherwise.
int PumpOneMessage();

// Opens a file of the program's "Help" folder in the help viewer; a file
// that does not exist, or that the viewer cannot open, is silently not shown.
void OpenHelp(std::string_view fileName, std::string_view topic = {});
