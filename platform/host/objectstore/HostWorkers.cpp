#include "platform/host/objectstore/HostWorkers.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::host {

namespace {

// Helpers besides the calling thread: the lookups of one folder gain little
// from more, and the host runs other programs too.
constexpr unsigned kMostHelpers = 3;
// Steps a thread takes at a time, so that the threads seldom meet on the
// counter.
constexpr size_t kStepsPerTake = 16;

// The helper threads, started once per process and never stopped: they
// wait for the next loop until the process ends.
class Pool {
 public:
  Pool();
  // HostWorkers::Share.
  bool Run(size_t count, HostWorkers::Runner run, const void* step);

 private:
  void Serve();
  void Take(HostWorkers::Runner run, const void* step, size_t count);

  const pid_t m_owner = ::getpid();
  std::mutex m_running;  // one loop at a time
  std::mutex m_mutex;    // guards the fields below
  std::condition_variable m_wake;
  std::condition_variable m_done;
  // The loop a helper may join while it is open.
  HostWorkers::Runner m_run = nullptr;
  const void* m_step = nullptr;
  size_t m_count = 0;
  bool m_open = false;
  unsigned m_round = 0;
  int m_busy = 0;  // helpers in the loop
  std::atomic<size_t> m_next = 0;
  std::vector<std::thread> m_helpers;
};

Pool::Pool() {
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned helpers = std::min(kMostHelpers, cores > 1 ? cores - 1 : 0);
  try {
    for (unsigned i = 0; i < helpers; ++i) {
      m_helpers.emplace_back([this] { Serve(); });
      m_helpers.back().detach();
    }
  } catch (const std::system_error&) {
    // Fewer helpers, perhaps none: the loops still run.
  }
}

bool Pool::Run(size_t count, HostWorkers::Runner run, const void* step) {
  // A forked child has none of its parent's threads.
  if (m_helpers.empty() || ::getpid() != m_owner) return false;
  std::unique_lock running(m_running, std::try_to_lock);
  if (!running) return false;
  {
    std::lock_guard lock(m_mutex);
    m_run = run;
    m_step = step;
    m_count = count;
    m_next = 0;
    m_open = true;
    ++m_round;
  }
  m_wake.notify_all();
  Take(run, step, count);
  // A helper that wakes from now on finds the loop closed.
  std::unique_lock lock(m_mutex);
  m_open = false;
  m_done.wait(lock, [this] { return m_busy == 0; });
  return true;
}

void Pool::Serve() {
  unsigned seen = 0;
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return m_open && m_round != seen; });
    seen = m_round;
    const HostWorkers::Runner run = m_run;
    const void* const step = m_step;
    const size_t count = m_count;
    ++m_busy;
    lock.unlock();
    Take(run, step, count);
    lock.lock();
    if (--m_busy == 0) m_done.notify_all();
  }
}

void Pool::Take(HostWorkers::Runner run, const void* step, size_t count) {
  for (;;) {
    const size_t begin = m_next.fetch_add(kStepsPerTake, std::memory_order_relaxed);
    if (begin >= count) return;
    const size_t end = std::min(count, begin + kStepsPerTake);
    for (size_t i = begin; i < end; ++i) run(step, i);
  }
}

// Made at the first long loop, so that a process with none starts no
// threads; never destroyed, as its threads outlive every static object.
Pool& Helpers() {
  static Pool* const pool = new Pool();
  return *pool;
}

}  // namespace

bool HostWorkers::Share(size_t count, Runner run, const void* step) { return Helpers().Run(count, run, step); }

}  // namespace platform::host
