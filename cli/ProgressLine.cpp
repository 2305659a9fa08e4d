#include "cli/ProgressLine.h"

#include <fmt/format.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "app/ProgressEvents.h"

namespace cli {

namespace {

// Five drawings a second at most.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
// The width of a terminal that does not say.
constexpr size_t kDefaultColumns = 80;
constexpr const char* kEraseLine = "\r\x1b[K";

bool g_bQuiet = false;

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

const char* RegistryCheckText(uint32_t dwEvent) {
  switch (dwEvent) {
    case kEventRegCheckComClasses: return "Checking COM classes...";
    case kEventRegCheckInstallations: return "Checking installed applications...";
    case kEventRegCheckFileTypes: return "Checking file types...";
    default: return "Looking for empty keys...";
  }
}

}  // namespace

ProgressLine::ProgressLine(std::string what)
    : m_bActive(!g_bQuiet && isatty(STDERR_FILENO) != 0), m_strWhat(std::move(what)) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::SetQuiet(bool bQuiet) { g_bQuiet = bQuiet; }

void ProgressLine::Show(std::string_view text) {
  if (Due()) Draw(std::string(text));
}

void ProgressLine::Show(std::string_view what, uint64_t count, uint64_t total, std::string_view detail) {
  if (!Due()) return;
  std::string text = fmt::format("{}: {}", what, count);
  if (total != 0) text += fmt::format(" of {} ({}%)", total, count * 100 / total);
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
    case kEventFileStart:
    case kEventFolderStart: Show("Defragmenting", dwPosition + 1, dwTotal, Joined(pszText2, pszText1)); break;
    case kEventMapScanStep: Show("Reading the cluster map", dwPosition, dwTotal); break;
    case kEventDupCollectStart:
    case kEventLargeFileScanStart:
    case kEventLargeFolderScanStart: Phase(m_strWhat + "..."); break;
    case kEventCandidateFound:
    case kEventLargeFileMet:
    case kEventLargeFolderEntryMet: Show(m_strWhat, ++m_qwCounted); break;
    case kEventDupCompareStart: m_dwPasses = dwTotal; break;
    case kEventDupPassStart: Show("Comparing files", dwPosition, m_dwPasses); break;
    case kEventFolderMeasureStart: Show("Measuring folders", dwPosition); break;
    case kEventRegCheckComClasses:
    case kEventRegCheckInstallations:
    case kEventRegCheckFileTypes:
    case kEventRegCheckEmptyKeys: Show(RegistryCheckText(dwEvent)); break;
    default: break;
  }
}

bool ProgressLine::Due() {
  if (!m_bActive) return false;
  const auto now = std::chrono::steady_clock::now();
  if (m_bDrawn && now - m_last < kRedrawInterval) return false;
  m_last = now;
  m_bDrawn = true;
  return true;
}

void ProgressLine::Draw(std::string text) {
  std::cerr << kEraseLine << Fitted(std::move(text)) << std::flush;
  m_bShown = true;
}

}  // namespace cli
