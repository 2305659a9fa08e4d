#pragma once

#include <cstddef>

namespace platform::host {

// A few threads of the host that share out long loops of independent steps
// with the thread that asks, such as the lookups of the entries of a large
// folder, which the host answers no faster one by one than side by side.
//
// ForEach runs step(0) .. step(count - 1), each once, in no particular
// order and some at the same time, and returns when all have run: a step
// may touch only what is its own, must not throw and must not call
// ForEach. A short loop, a loop asked for while another runs, and every
// loop of a process that cannot start threads (or a child forked from one
// that had them) run on the calling thread alone.
class HostWorkers {
 public:
  // Loops shorter than this run on the calling thread: waking the others
  // would cost more than it saves.
  static constexpr size_t kShortestShared = 64;

  template <typename Step>
  static void ForEach(size_t count, const Step& step) {
    if (count < kShortestShared || !Share(count, &Run<Step>, &step)) {
      for (size_t i = 0; i < count; ++i) step(i);
    }
  }

  // A step of a loop, and what it runs on.
  using Runner = void (*)(const void* step, size_t i);

 private:
  template <typename Step>
  static void Run(const void* step, size_t i) {
    (*static_cast<const Step*>(step))(i);
  }
  // Runs the loop on the helpers and the calling thread; false (nothing
  // run) when it must run on the calling thread alone.
  [[nodiscard]] static bool Share(size_t count, Runner run, const void* step);
};

}  // namespace platform::host
