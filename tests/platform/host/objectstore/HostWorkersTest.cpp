// The host threads that share out long loops.

#include "platform/host/objectstore/HostWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform::host {
namespace {

// Runs a loop of count steps, each counting its own runs, on a thread.
std::vector<int> RunsOfEachStep(size_t count) {
  std::vector<std::atomic<int>> runs(count);
  HostWorkers::ForEach(count, [&runs](size_t i) { ++runs[i]; });
  return std::vector<int>(runs.begin(), runs.end());
}

TEST(HostWorkersTest, EveryStepRunsOnceWhetherTheLoopIsSharedOrNot) {
  for (const size_t count : {size_t{0}, size_t{1}, HostWorkers::kShortestShared - 1, HostWorkers::kShortestShared,
                             size_t{10000}})
    EXPECT_EQ(RunsOfEachStep(count), std::vector<int>(count, 1)) << count;
}

TEST(HostWorkersTest, AShortLoopRunsOnTheCallingThread) {
  std::vector<std::thread::id> threads(HostWorkers::kShortestShared - 1);
  HostWorkers::ForEach(threads.size(), [&threads](size_t i) { threads[i] = std::this_thread::get_id(); });
  EXPECT_EQ(threads, std::vector<std::thread::id>(threads.size(), std::this_thread::get_id()));
}

// A loop asked for while another runs runs on its own thread: both end,
// every step of each run once.
TEST(HostWorkersTest, LoopsOfSeveralThreadsAtOnceAllEnd) {
  constexpr size_t kSteps = 20000;
  std::vector<std::vector<int>> results(4);
  std::vector<std::thread> callers;
  for (auto& result : results) callers.emplace_back([&result] { result = RunsOfEachStep(kSteps); });
  for (std::thread& caller : callers) caller.join();
  for (const auto& result : results) EXPECT_EQ(result, std::vector<int>(kSteps, 1));
}

}  // namespace
}  // namespace platform::host
