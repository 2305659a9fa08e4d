#include "cli/ProgressLine.h"

#include <fmt/format.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "app/ProgressEvents.h"
#include "platform/FatLayout.h"

namespace cli {

namespace {

// Five drawings a second at most.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
// Tests set it (in milliseconds) to see every drawing the work asks for.
constexpr const char* kRedrawVariable = "KLEMMICK_PROGRESS_REDRAW_MS";
// The width of a terminal that does not say.
constexpr size_t kDefaultColumns = 80;
constexpr const char* kEraseLine = "\r\x1b[K";

bool g_bQuiet = false;

std::chrono::milliseconds RedrawInterval() {
  const char* value = std::getenv(kRedrawVariable);
  if (!value || !*value) return kRedrawInterval;
  char* end = nullptr;
  const unsigned long ms = std::strtoul(value, &end, 10);
  return *end == '\0' ? std::chrono::milliseconds(ms) : kRedrawInterval;
}

size_t TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
  return size.ws_col;
}

// The text cut to fewer characters than the terminal has columns, at a
// character's start (the text is UTF-8), so that the cursor stays on the
// line that the next drawing erases.
std::string Fitted(std::string text) {
  const size_t columns = TerminalColumns() - 1;
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (++characters > columns) {
      text.resize(i);
      break;
    }
  }
  return text;
}

std::string Joined(const char* pszFolder, const char* pszName) {
  const std::string folder = pszFolder ? pszFolder : "";
  const std::string name = pszName ? pszName : "";
  return folder.empty() || folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

}  // namespace

ProgressLine::ProgressLine(std::string what)
    : m_bActive(!g_bQuiet && isatty(STDERR_FILENO) != 0),
      m_interval(m_bActive ? RedrawInterval() : kRedrawInterval),
      m_strWhat(std::move(what)) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::SetQuiet(bool bQuiet) { g_bQuiet = bQuiet; }

void ProgressLine::Show(std::string_view text) {
  if (Due()) Draw(std::string(text));
}

std::string ProgressLine::Counted(uint64_t count, uint64_t total) {
  if (total == 0) return std::to_string(count);
  // A damaged volume may show more (cross-linked clusters counted twice).
  return fmt::format("{} of {} ({}%)", count, total, std::min(count, total) * 100 / total);
}

void ProgressLine::Show(std::string_view what, uint64_t count, uint64_t total, std::string_view detail) {
  if (!Due()) return;
  std::string text = fmt::format("{}: {}", what, Counted(count, total));
  if (!detail.empty()) text += fmt::format("  {}", detail);
  Draw(std::move(text));
}

void ProgressLine::Phase(std::string_view text) {
  m_bDrawn = false;
  Show(text);
}

void ProgressLine::Count(std::string what) {
  m_strWhat = std::move(what);
  m_qwCounted = 0;
  m_bDrawn = false;
}

void ProgressLine::Clear() {
  if (!m_bShown) return;
  std::cerr << kEraseLine << std::flush;
  m_bShown = false;
}

void ProgressLine::Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal,
                          uint32_t dwEvent, uint32_t, uint32_t) {
  if (!m_bActive) return;
  switch (dwEvent) {
    case kEventFATReadStart: m_dwFirstSector = dwPosition; [[fallthrough]];
    case kEventFATReadStep: Show("Reading the FAT", dwPosition - m_dwFirstSector, dwTotal); break;
    case kEventFATReadEnd: Show("Reading the FAT", dwTotal, dwTotal); break;
    case kEventFileStart:
    case kEventFolderStart: Show("Defragmenting", dwPosition + 1, dwTotal, Joined(pszText2, pszText1)); break;
    // The position is a cluster number; numbers start at the first data cluster.
    case kEventMapScanStep:
      Show("Reading the cluster map", dwPosition - std::min(dwPosition, platform::fatlayout::kFirstDataCluster), dwTotal);
      break;
    case kEventMapScanEnd: Show("Reading the cluster map", dwTotal, dwTotal); break;
    case kEventDupCollectStart:
    case kEventLargeFileScanStart:
    case kEventLargeFolderScanStart: Phase(m_strWhat + "..."); break;
    case kEventCandidateFound:
    case kEventLargeFileMet: Show(m_strWhat, ++m_qwCounted); break;
    case kEventLargeFolderEntryMet:
      ++m_qwCounted;
      if (Due()) Draw(fmt::format("{}: {}  {} folders measured", m_strWhat, m_qwCounted, m_dwMeasured));
      break;
    case kEventFolderMeasureStart: m_dwMeasured = dwPosition; break;
    case kEventDupCompareStart: m_dwPasses = dwTotal; break;
    case kEventDupPassStart: Show("Comparing files", dwPosition, m_dwPasses); break;
    default: break;
  }
}

bool ProgressLine::Due() {
  if (!m_bActive) return false;
  const auto now = std::chrono::steady_clock::now();
  if (m_bDrawn && now - m_last < m_interval) return false;
  m_last = now;
  m_bDrawn = true;
  return true;
}

void ProgressLine::Draw(std::string text) {
  std::cerr << kEraseLine << Fitted(std::move(text)) << std::flush;
  m_bShown = true;
}

}  // namespace cli
