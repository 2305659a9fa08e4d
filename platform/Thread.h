#pragma once

#include <cstdint>

// Threads of the handheld. Priorities run from 0, the highest, to 255,
// the lowest, which gets the processor only when no other thread wants it.
namespace platform {

constexpr uint32_t kThreadPriorityLowest = 255;

class Thread {
 public:
  // Sets the priority of the calling thread; false (last error set) when
  // the system refuses.
  [[nodiscard]] static bool SetCurrentPriority(uint32_t priority);
};

}  // namespace platform
