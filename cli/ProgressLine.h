#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/IProgressSink.h"

namespace cli {

// The one progress line of klemmick-cli: what a long command is doing, how
// many items it has passed and, where the total is known, how far it is.
// It is drawn on stderr with terminal escapes, so it shows only while
// stderr is a terminal and --quiet was not given. It is redrawn at most
// five times a second, cut to the terminal's width so that it never wraps,
// and cleared when the work ends; Clear takes it off before another line
// is written to the terminal, and the next Show brings it back.
//
// Engines feed it through IProgressSink with the events of
// app/ProgressEvents.h; commands whose work reports otherwise call Show.
// The environment variable KLEMMICK_PROGRESS_REDRAW_MS sets another least
// time between two drawings (0: draw every time), for tests that follow
// the line's counts.
class ProgressLine : public IProgressSink {
 public:
  // what names the work that the counting events count (a file or entry
  // met by a walk), such as "Looking for duplicates".
  explicit ProgressLine(std::string what = "");
  ~ProgressLine() override;
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // --quiet: no progress line for the rest of the process.
  static void SetQuiet(bool bQuiet);

  // A text as it stands, such as "Formatting \Storage Card...".
  void Show(std::string_view text);
  // "what: " and Counted(count, total), then the detail (an item's path)
  // when there is one.
  void Show(std::string_view what, uint64_t count, uint64_t total = 0, std::string_view detail = {});
  // "count", or "count of total (p%)" when total is not 0.
  static std::string Counted(uint64_t count, uint64_t total);
  // A new stage of the work, drawn at once: a text as it stands, or a new
  // count of the counting events under another name.
  void Phase(std::string_view text);
  void Count(std::string what);
  void Clear();

  void Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override;

 private:
  // Whether a drawing is due now: the first one, or 200 ms after the last.
  bool Due();
  void Draw(std::string text);

  const bool m_bActive;
  const std::chrono::milliseconds m_interval;
  bool m_bShown = false;
  bool m_bDrawn = false;  // drawn at least once: the next one waits its turn
  std::chrono::steady_clock::time_point m_last;
  std::string m_strWhat;
  uint64_t m_qwCounted = 0;
  uint32_t m_dwFirstSector = 0;  // of the FAT being read
  uint32_t m_dwPasses = 0;       // of the duplicate comparison
  uint32_t m_dwMeasured = 0;     // folders whose sizes the large-folder walk has added up
};

}  // namespace cli
