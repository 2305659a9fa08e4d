#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::host {

// Starts the medium writing what a host file holds in the page cache, on a
// thread of its own, each time kStartBytes more were written to it. The
// kernel's work of sending the writes out then runs beside the writer's
// next transfers, and a write barrier (fdatasync) waits only for what is
// still on its way instead of for everything written since the last one.
//
// Starting writeback promises nothing, so no barrier changes meaning: what
// is written after a barrier reaches the page cache only once the barrier
// returned, and only a barrier says that a write is on the medium.
class WritebackStarter {
 public:
  static constexpr uint64_t kStartBytes = 4 << 20;

  explicit WritebackStarter(int fd) : m_fd(fd) {}
  // Waits for a start under way; the file must stay open until then.
  ~WritebackStarter();
  WritebackStarter(const WritebackStarter&) = delete;
  WritebackStarter& operator=(const WritebackStarter&) = delete;

  // Counts bytes written to the file; wakes the thread once kStartBytes
  // gathered. Without a thread (none could be made) writes are simply left
  // to the next barrier.
  void Written(uint64_t bytes);

 private:
  // What the writer and the thread share. A forked child has no copy of
  // the thread, and a mutex or condition variable it may have held stays
  // as the fork left it: the child lets all of it go untouched.
  struct Worker {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    bool stop = false;
  };

  [[nodiscard]] bool StartWorker();
  void Run(Worker* worker);

  const int m_fd;
  uint64_t m_gathered = 0;
  bool m_noThread = false;
  pid_t m_owner = 0;  // the process whose thread runs the worker
  std::unique_ptr<Worker> m_worker;
};

}  // namespace platform::host
