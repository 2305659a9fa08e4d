#include "bench/BenchHarness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>

#include <fmt/format.h>

#include "bench/BenchDevice.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds that one run took, or a negative figure when it failed.
double TimeRun(const BenchCase& c, bool peer) {
  if (!peer && !c.beforeEach.empty() && !RunQuietly(c.beforeEach)) return -1;
  const auto start = Clock::now();
  const bool ok = peer ? RunQuietly(c.peer) : (c.inProcess ? c.inProcess() : RunQuietly(c.ours));
  const double seconds = SecondsSince(start);
  return ok ? seconds : -1;
}

std::string Duration(double seconds) {
  if (seconds >= 1) return fmt::format("{:.2f} s", seconds);
  if (seconds >= 1e-3) return fmt::format("{:.1f} ms", seconds * 1e3);
  return fmt::format("{:.0f} us", seconds * 1e6);
}

std::string Count(size_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Times a case and prints its line; false when a run failed.
bool TimeCase(const BenchCase& c, size_t items, int runs) {
  if (!c.before.empty() && !RunQuietly(c.before)) {
    std::cerr << "store-bench: the set-up of \"" << c.strWhat << "\" failed\n";
    return false;
  }
  const bool withPeer = !c.peer.empty();
  std::vector<double> ours, theirs, ratios;
  for (int r = -1; r < runs; ++r) {  // run -1 warms the cache
    const double a = TimeRun(c, false);
    const double b = withPeer ? TimeRun(c, true) : 1;
    if (a < 0 || b < 0) {
      std::cerr << "store-bench: \"" << c.strWhat << "\" failed (" << (a < 0 ? "ours" : c.strPeer) << ")\n";
      return false;
    }
    if (r < 0) continue;
    ours.push_back(a);
    theirs.push_back(b);
    ratios.push_back(a / b);
  }
  const double mine = Median(ours);
  std::string line = fmt::format("  {:>9}  {:<28} {:>9}  {:>8}/item", Count(items), c.strWhat, Duration(mine),
                                 Duration(mine / static_cast<double>(items)));
  if (withPeer)
    line += fmt::format("   {:<22} {:>9}   ratio {:.2f}", c.strPeer, Duration(Median(theirs)), Median(ratios));
  std::cout << line << std::endl;
  return true;
}

}  // namespace

bool RunQuietly(const BenchCommand& command) { return RunInto(command, "/dev/null"); }

bool RunInto(const BenchCommand& command, const fs::path& outputPath) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RunBenchRows(const std::vector<BenchRow>& rows, const std::vector<size_t>& sizes, const fs::path& work,
                 int runs) {
  std::cout << fmt::format("median of {} paired runs after one that warms the cache\n", runs);
  bool ok = true;
  for (const BenchRow& row : rows) {
    std::cout << row.strName << std::endl;
    for (size_t items : row.sizes.empty() ? sizes : row.sizes) {
      const fs::path folder = work / fmt::format("{}-{}", row.strName.substr(0, row.strName.find(' ')), items);
      fs::remove_all(folder);
      fs::create_directories(folder);
      std::vector<BenchCase> cases;
      const auto start = Clock::now();
      if (!row.build(items, folder, &cases)) return 1;
      std::cout << fmt::format("  {:>9}  built in {:.1f} s", Count(items), SecondsSince(start)) << std::endl;
      for (const BenchCase& c : cases) ok = TimeCase(c, items, runs) && ok;
      fs::remove_all(folder);
    }
  }
  return ok ? 0 : 1;
}
