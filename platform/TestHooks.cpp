/*
 * Holds the faults and fixed values that tests arm, in one process-wide state that services query
 * as they run. Services first read the armed flag, which costs no lock while nothing is set, and
 * take the mutex only after that. Failures are used up as matching calls arrive, while a fixed
 * time or tick count stays until it is replaced or Reset clears everything.
 */
#include "platform/TestHooks.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/Text.h"

namespace platform {

namespace {

// skip is used up first, then count; at count 0 the entry stays in its map but has no effect.
struct Failure {
  uint32_t error = 0;
  int count = 0;
  int skip = 0;
};

// Paths are kept folded, so a lookup compares them without regard to case.
using PathRequest = std::pair<std::string, std::string>;

struct HookState {
  // Whether anything was armed since the last reset: a service asks the
  // rest, under the mutex, only then.
  std::atomic<bool> armed = false;
  std::mutex mutex;
  // std::less<> lets ShouldFail search with a string_view without building a string.
  std::map<std::string, Failure, std::less<>> failures;
  std::map<PathRequest, Failure> pathFailures;
  int allocationCountdown = 0;
  std::optional<SystemTime> localTime;
  std::optional<uint32_t> tickCount;
  std::function<void()> softResetHandler;
};

HookState& State() {
  static HookState state;
  return state;
}

}  // namespace

// Arming a request again replaces its earlier entry, leftover counts included. With count 2 and
// skip 1, the first call succeeds, the next two fail and the fourth succeeds.
void TestHooks::FailRequest(std::string_view request, uint32_t error, int count, int skip) {
  std::lock_guard lock(State().mutex);
  State().armed = true;
  State().failures[std::string(request)] = Failure{error, count, skip};
}

void TestHooks::FailRequestOn(std::string_view request, std::string_view path, uint32_t error, int count) {
  std::lock_guard lock(State().mutex);
  State().armed = true;
  State().pathFailures[{std::string(request), FoldCase(path)}] = Failure{error, count, 0};
}

namespace {

// Counts one call against an armed failure; true when the call must fail.
[[nodiscard]] bool Consume(Failure& failure, uint32_t* error) {
  if (failure.count <= 0) return false;
  if (failure.skip > 0) {
    --failure.skip;
    return false;
  }
  --failure.count;
  if (error) *error = failure.error;
  return true;
}

}  // namespace

// A failure armed for the path goes first and leaves the request-wide count untouched; once it is
// spent, the request-wide entry decides. *error is written only when the result is true.
bool TestHooks::ShouldFail(std::string_view request, uint32_t* error, std::string_view path) {
  HookState& state = State();
  if (!state.armed) return false;
  std::lock_guard lock(state.mutex);
  if (!path.empty() && !state.pathFailures.empty()) {
    auto it = state.pathFailures.find({std::string(request), FoldCase(path)});
    if (it != state.pathFailures.end() && Consume(it->second, error)) return true;
  }
  auto it = state.failures.find(request);
  return it != state.failures.end() && Consume(it->second, error);
}

void TestHooks::FailAllocation(int nth) {
  std::lock_guard lock(State().mutex);
  State().armed = true;
  State().allocationCountdown = nth;
}

bool TestHooks::ShouldFailAllocation() {
  HookState& state = State();
  if (!state.armed) return false;
  std::lock_guard lock(state.mutex);
  if (state.allocationCountdown <= 0) return false;
  // With nth 3 the countdown goes 2, 1, 0 and only the third call fails; the check above then
  // keeps it at 0.
  return --state.allocationCountdown == 0;
}

void TestHooks::SetLocalTime(std::optional<SystemTime> time) {
  std::lock_guard lock(State().mutex);
  State().armed = true;
  State().localTime = time;
}

std::optional<SystemTime> TestHooks::LocalTime() {
  if (!State().armed) return std::nullopt;
  std::lock_guard lock(State().mutex);
  return State().localTime;
}

void TestHooks::SetTickCount(std::optional<uint32_t> ticks) {
  std::lock_guard lock(State().mutex);
  State().armed = true;
  State().tickCount = ticks;
}

std::optional<uint32_t> TestHooks::TickCount() {
  if (!State().armed) return std::nullopt;
  std::lock_guard lock(State().mutex);
  return State().tickCount;
}

// Leaves armed alone, because SoftResetHandler does not consult it.
void TestHooks::SetSoftResetHandler(std::function<void()> handler) {
  std::lock_guard lock(State().mutex);
  State().softResetHandler = std::move(handler);
}

const std::function<void()>& TestHooks::SoftResetHandler() { return State().softResetHandler; }

void TestHooks::Reset() {
  std::lock_guard lock(State().mutex);
  State().armed = false;
  State().failures.clear();
  State().pathFailures.clear();
  State().allocationCountdown = 0;
  State().localTime.reset();
  State().tickCount.reset();
  State().softResetHandler = nullptr;
}

}  // namespace platform
