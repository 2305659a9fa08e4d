#include "platform/TestHooks.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct Failure {
  uint32_t error = 0;
  int count = 0;
  int skip = 0;
};

struct HookState {
  std::mutex mutex;
  std::map<std::string, Failure, std::less<>> failures;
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

void TestHooks::FailRequest(std::string_view request, uint32_t error, int count, int skip) {
  std::lock_guard lock(State().mutex);
  State().failures[std::string(request)] = Failure{error, count, skip};
}

bool TestHooks::ShouldFail(std::string_view request, uint32_t* error) {
  HookState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.failures.empty()) return false;
  auto it = state.failures.find(request);
  if (it == state.failures.end() || it->second.count <= 0) return false;
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  --it->second.count;
  if (error) *error = it->second.error;
  return true;
}

void TestHooks::FailAllocation(int nth) {
  std::lock_guard lock(State().mutex);
  State().allocationCountdown = nth;
}

bool TestHooks::ShouldFailAllocation() {
  HookState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.allocationCountdown <= 0) return false;
  return --state.allocationCountdown == 0;
}

void TestHooks::SetLocalTime(std::optional<SystemTime> time) {
  std::lock_guard lock(State().mutex);
  State().localTime = time;
}

std::optional<SystemTime> TestHooks::LocalTime() {
  std::lock_guard lock(State().mutex);
  return State().localTime;
}

void TestHooks::SetTickCount(std::optional<uint32_t> ticks) {
  std::lock_guard lock(State().mutex);
  State().tickCount = ticks;
}

std::optional<uint32_t> TestHooks::TickCount() {
  std::lock_guard lock(State().mutex);
  return State().tickCount;
}

void TestHooks::SetSoftResetHandler(std::function<void()> handler) {
  std::lock_guard lock(State().mutex);
  State().softResetHandler = std::move(handler);
}

const std::function<void()>& TestHooks::SoftResetHandler() { return State().softResetHandler; }

void TestHooks::Reset() {
  std::lock_guard lock(State().mutex);
  State().failures.clear();
  State().allocationCountdown = 0;
  State().localTime.reset();
  State().tickCount.reset();
  State().softResetHandler = nullptr;
}

}  // namespace platform
