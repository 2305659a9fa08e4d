/*
 * Starts writeback of a file from a background thread after each batch of written bytes. Written
 * counts in the caller's thread and sets a flag under the mutex; Run wakes on it and makes the
 * system call. The thread is made at the first full batch, and the destructor stops and joins it.
 */
#include "platform/host/blockdevice/WritebackStarter.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace platform::host {

WritebackStarter::~WritebackStarter() {
  if (!m_worker) return;
  // Destroying a joinable std::thread would end the process, so a forked child gives the worker up
  // without freeing it.
  if (::getpid() != m_owner) {
    (void)m_worker.release();
    return;
  }
  {
    std::lock_guard lock(m_worker->mutex);
    m_worker->stop = true;
  }
  m_worker->wake.notify_one();
  m_worker->thread.join();
}

void WritebackStarter::Written(uint64_t bytes) {
  m_gathered += bytes;
  if (m_gathered < kStartBytes || m_noThread) return;
  m_gathered = 0;
  if (!m_worker && !StartWorker()) return;
  if (::getpid() != m_owner) return;
  {
    std::lock_guard lock(m_worker->mutex);
    m_worker->pending = true;
  }
  m_worker->wake.notify_one();
}

bool WritebackStarter::StartWorker() {
  auto worker = std::make_unique<Worker>();
  try {
    // Run gets the worker as an argument because m_worker is set only after the thread has
    // started.
    worker->thread = std::thread(&WritebackStarter::Run, this, worker.get());
  } catch (const std::system_error&) {
    m_noThread = true;
    return false;
  }
  m_owner = ::getpid();
  m_worker = std::move(worker);
  return true;
}

// Starts that are asked for while one is under way come down to one: a
// start covers every page dirty at that moment.
void WritebackStarter::Run(Worker* worker) {
  std::unique_lock lock(worker->mutex);
  for (;;) {
    worker->wake.wait(lock, [worker] { return worker->pending || worker->stop; });
    if (worker->stop) return;
    // Cleared before the call, so that bytes written during it can ask for another start.
    worker->pending = false;
    lock.unlock();
    ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    lock.lock();
  }
}

}  // namespace platform::host
