// Times the duplicate page with 10,000 duplicate rows and the cleanup page
// with 10,000 matches against their engines alone on the same device, and
// how soon each page answers a Cancel tapped while its list fills. Runs on
// Qt's offscreen platform unless another is set.
//   list-fill-bench [WORK_DIR]

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "app/Cfg.h"
#include "bench/BenchDevice.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/DeviceFactory.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "resources/StringIds.h"
#include "tools/cleanup/FSCollect.h"
#include "tools/duplicates/CFSDupFileEnumerator.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/frame/CWaitWindow.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/cleanup/CDlg_File_Cleanup.h"
#include "ui/modules/finders/CDlg_File_Enumerator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kGroups = 5000;  // pairs of equal files: 10,000 duplicate rows
constexpr int kMatches = 10000;
constexpr int kFilesPerFolder = 100;
constexpr const char* kRuleSet = "Bench matches";
constexpr int kPollMs = 2;
constexpr double kLimitBeyondScan = 1.0;
constexpr double kLimitCancel = 0.2;
// A Cancel that had no chance to be tapped while the list filled.
constexpr double kNeverAnswered = 1e9;

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Pairs of equal files, each pair of its own size and content, far apart.
void MakeDuplicates(const fs::path& root) {
  for (int g = 0; g < kGroups; ++g) {
    const std::string bytes = fmt::format("{:0{}}", g, 64 + g % 512);
    for (int k = 0; k < 2; ++k) Write(root / fmt::format("d{:03}", (g + k * kGroups) / kFilesPerFolder) / fmt::format("pair{:05}-{}.bin", g, k), bytes);
  }
}

void MakeMatches(const fs::path& root) {
  for (int n = 0; n < kMatches; ++n)
    Write(root / fmt::format("t{:03}", n / kFilesPerFolder) / fmt::format("junk{:05}.tmp", n), std::string(100, 'x'));
}

// One rule set, the only one: every file below \matches.
bool MakeRuleSet() {
  fs::remove_all(CFSCollect::GetRulesFolder());
  CFSCollect collect;
  collect.SetName(kRuleSet);
  collect.SetStartFolder("\\matches");
  return collect.AddIncludeFolder("All", "\\matches", true, true, false, true, false, 0) &&
         collect.SaveToFile(kRuleSet);
}

// Runs the event loop until the condition holds, polling every kPollMs.
void RunUntil(const std::function<bool()>& condition) {
  while (!condition()) QCoreApplication::processEvents(QEventLoop::AllEvents, kPollMs);
}

// Calls act once, from the event loop, when ready() first holds; the time it did.
class Trigger {
 public:
  Trigger(std::function<bool()> ready, std::function<void()> act) : m_ready(std::move(ready)), m_act(std::move(act)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (!m_ready()) return;
      m_timer.stop();
      m_at = Clock::now();
      m_act();
    });
    m_timer.start(kPollMs);
  }
  Clock::time_point At() const { return m_at; }
  bool Fired() const { return m_at != Clock::time_point{}; }

 private:
  std::function<bool()> m_ready;
  std::function<void()> m_act;
  QTimer m_timer;
  Clock::time_point m_at{};
};

// The longest wait for the event loop while filling() holds: a tap waits
// at most that long before the page sees it.
class PumpWatch {
 public:
  explicit PumpWatch(std::function<bool()> filling) : m_filling(std::move(filling)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      if (m_filling() && m_bSeen) m_longest = std::max(m_longest, std::chrono::duration<double>(now - m_last).count());
      m_bSeen = m_filling();
      m_last = now;
    });
    m_timer.start(kPollMs);
  }
  double Longest() const { return m_longest; }

 private:
  std::function<bool()> m_filling;
  QTimer m_timer;
  Clock::time_point m_last{};
  bool m_bSeen = false;
  double m_longest = 0;
};

void Report(const char* what, double seconds, double limit) {
  if (seconds >= kNeverAnswered) {
    std::cout << fmt::format("  {:<44} the page never looked at its events while its list filled, MISSED\n", what);
    return;
  }
  std::cout << fmt::format("  {:<44} {:7.3f} s   (goal {:.1f} s{})\n", what, seconds, limit,
                           seconds <= limit ? "" : ", MISSED");
}

double ScanDuplicates() {
  CFSDupFileEnumerator engine;
  engine.filters = DupFinderFilters::FromSettings(g_Cfg.duplicateFinder);
  const auto start = Clock::now();
  engine.EnumDuplicateFiles("\\");
  const double seconds = SecondsSince(start);
  std::cout << fmt::format("duplicates: {} files, {} duplicates; engine alone {:.3f} s\n", engine.Entries().size(),
                           engine.Duplicates(), seconds);
  return seconds;
}

// The page from the start of its scan to its list; with bCancel, the time
// from Cancel, tapped once the first rows are in, to the page's answer.
double RunDuplicatePage(bool bCancel, int* pRows, double* pLongestWait) {
  Clock::time_point answered{};
  CMessageBoxService::SetAnswerer([&](const MessageBoxRequest&) {
    answered = Clock::now();
    return MessageBoxAnswer{kBoxResultClose, false};
  });
  CDlg_File_Enumerator page(CDlg_File_Enumerator::kModeDuplicates);
  const QString populating = LoadQText(kStrPopulating);
  // The scan starts on the page's start timer, and pumps from its first line.
  Trigger scanning([&] { return page.IsBusy(); }, [] {});
  const auto filling = [&] { return page.IsBusy() && page.MainStatus()->text() == populating; };
  PumpWatch pumps(filling);
  Trigger cancel([&] { return bCancel && filling() && page.List()->GetItemCount() > 0; },
                 [&] { page.done(kPageCancel); });
  page.show();
  RunUntil([&] { return page.IsScanned(); });
  *pRows = page.List()->GetItemCount();
  page.done(kPageCancel);
  *pLongestWait = pumps.Longest();
  if (bCancel && !cancel.Fired()) return kNeverAnswered;
  return std::chrono::duration<double>(answered - (bCancel ? cancel.At() : scanning.At())).count();
}

void CollectMatches() {
  CFSCollect collect;
  CCollectResultList results;
  const auto start = Clock::now();
  if (!collect.LoadFromFile(kRuleSet)) std::cerr << "list-fill-bench: the rule set did not load\n";
  collect.CollectFiles(false, &results);
  const double seconds = SecondsSince(start);
  std::cout << fmt::format("cleanup: {} matches; engine alone {:.3f} s\n", results.Size(), seconds);
}

// While it collects, the page shows a wait window only from the end of the
// collection until its list is filled.
bool IsProcessingResults(CDlg_File_Cleanup& page) {
  if (page.CurrentStep() != CDlg_File_Cleanup::kStepCollecting) return false;
  for (const CWaitWindow* pWait : page.findChildren<CWaitWindow*>())
    if (pWait->isVisible()) return true;
  return false;
}

bool IsFillingResults(CDlg_File_Cleanup& page) {
  return page.CurrentStep() == CDlg_File_Cleanup::kStepCollecting && page.List()->GetColumnCount() == 4 &&
         page.List()->GetItemCount() > 0;
}

// Next on the rule sets: the page's worker collects the matches, then the
// page lists them. The time from the end of the collection to the listed
// matches; with bCancel, the time from Cancel, tapped once the first
// matches are in, to the page's end.
double RunCleanupPage(bool bCancel, int* pRows, double* pLongestWait) {
  CMessageBoxService::SetAnswerer([](const MessageBoxRequest&) { return MessageBoxAnswer{kBoxResultClose, false}; });
  CDlg_File_Cleanup page;
  page.show();
  RunUntil([&] { return page.List()->GetItemCount() > 0 && page.NextButton()->isEnabled(); });
  PumpWatch pumps([&] { return IsFillingResults(page); });
  Trigger collected([&] { return IsProcessingResults(page); }, [] {});
  Trigger cancel([&] { return bCancel && IsFillingResults(page); }, [&] { page.CancelButton()->click(); });
  page.NextButton()->click();
  RunUntil([&] { return !page.isVisible() || page.CurrentStep() == CDlg_File_Cleanup::kStepResults; });
  const double seconds = bCancel && !cancel.Fired() ? kNeverAnswered : SecondsSince(bCancel ? cancel.At() : collected.At());
  *pRows = page.List()->GetItemCount();
  *pLongestWait = pumps.Longest();
  page.done(kPageCancel);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "klemmick-list-fill-bench";
  fs::remove_all(work);
  std::string error;
  const fs::path device = work / "device";
  if (!platform::host::DeviceFactory::CreateEmpty(device.string(), KLEMMICK_RESOURCES, &error) ||
      !platform::host::HostDevice::Open(device.string(), &error)) {
    std::cerr << "list-fill-bench: " << error << "\n";
    return 1;
  }
  const fs::path store = device / platform::host::DeviceFolder::kStoreFolder;
  MakeDuplicates(store / "dups");

  // A tap during the fill waits for the next pass of the event loop, then
  // for the page's answer.
  const double scan = ScanDuplicates();
  int nRows = 0;
  double wait = 0;
  const double page = RunDuplicatePage(false, &nRows, &wait);
  std::cout << fmt::format("  page: {} rows in {:.3f} s, the event loop waited for at most {:.3f} s\n", nRows, page, wait);
  Report("rows listed beyond the scan", page - scan, kLimitBeyondScan);
  double unused = 0;
  const double answer = RunDuplicatePage(true, &nRows, &unused);
  Report(fmt::format("Cancel during the fill answered ({} rows)", nRows).c_str(), wait + answer, kLimitCancel);

  fs::remove_all(store / "dups");
  MakeMatches(store / "matches");
  if (!MakeRuleSet()) {
    std::cerr << "list-fill-bench: the rule set could not be written\n";
    return 1;
  }
  CollectMatches();
  const double fill = RunCleanupPage(false, &nRows, &wait);
  std::cout << fmt::format("  page: {} rows, the event loop waited for at most {:.3f} s\n", nRows, wait);
  Report("matches listed after the collection", fill, kLimitBeyondScan);
  const double cleanupAnswer = RunCleanupPage(true, &nRows, &unused);
  Report(fmt::format("Cancel during the fill answered ({} rows)", nRows).c_str(), wait + cleanupAnswer, kLimitCancel);

  CMessageBoxService::SetAnswerer({});
  const bool bClosed = CloseBenchDevice();
  fs::remove_all(work);
  return bClosed ? 0 : 1;
}
