/*
 * Moves whole sectors between a buffer and a window of a host file or block device, and can act
 * out a power cut for tests. Open checks the window and hands out a device that owns the
 * descriptor; Read and Write hold requests against that window and turn them into byte offsets. A
 * finished Write also feeds the writeback thread, and Flush is the barrier. The crash stop is
 * shared by the whole process, while the old sector contents belong to one device.
 */
#include "platform/host/blockdevice/BlockDevice.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include <fmt/format.h>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"

namespace platform::host {

namespace {

// Write calls still allowed before the crash stop; 0 when disarmed.
std::atomic<uint64_t> g_writesBeforeStop{0};
std::atomic<uint64_t> g_stopSeed{0};
std::atomic<BlockDevice::LostWrites> g_lostWrites{BlockDevice::LostWrites::kNone};
std::atomic<uint64_t> g_sectorWrites{0};

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

// The last test passes powers of two alone: 1536 & 1535 is 1024, so 1536 is refused.
bool IsValidSectorSize(uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// pread/pwrite until every byte moved; false on an error or a short file.
template <typename Buffer, typename Call>
[[nodiscard]] bool Transfer(int fd, Buffer* buffer, size_t size, uint64_t offset, Call call) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = call(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

BlockDevice::~BlockDevice() {
  // The writeback thread uses m_fd, so it must be joined before the descriptor is closed and its
  // number can be reused.
  m_writeback.reset();
  if (m_fd < 0) return;
  if (m_written) ::fsync(m_fd);
  ::close(m_fd);
}

std::unique_ptr<BlockDevice> BlockDevice::Open(const std::string& hostPath, uint32_t sectorSize, uint64_t offsetBytes,
                                               uint64_t sectorCount, bool readOnly, std::string* error) {
  if (!IsValidSectorSize(sectorSize)) {
    if (error) *error = fmt::format("invalid sector size {}", sectorSize);
    SetLastErrorCode(kErrorInvalidParameter);
    return nullptr;
  }
  const int fd = ::open(hostPath.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = fmt::format("cannot open '{}': {}", hostPath, std::strerror(errno));
    SetLastErrorCode(errno == ENOENT ? kErrorDevNotExist : kErrorAccessDenied);
    return nullptr;
  }
  std::unique_ptr<BlockDevice> device(new BlockDevice());
  // From here the device owns fd, so the error returns below close it through the destructor.
  device->m_fd = fd;
  device->m_hostPath = hostPath;
  device->m_sectorSize = sectorSize;
  device->m_offset = offsetBytes;
  device->m_readOnly = readOnly;
  if (!readOnly) device->m_writeback = std::make_unique<WritebackStarter>(fd);

  // Block devices report size 0 through stat; seeking to the end works for both.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0 || static_cast<uint64_t>(end) < offsetBytes) {
    if (error) *error = fmt::format("'{}' is smaller than the window offset {}", hostPath, offsetBytes);
    SetLastErrorCode(kErrorInvalidParameter);
    return nullptr;
  }
  // Rounds down, so a partial sector at the end is left out: 1048576 bytes with offset 32256 and
  // 512-byte sectors leave 1016320 / 512 = 1985.
  const uint64_t available = (static_cast<uint64_t>(end) - offsetBytes) / sectorSize;
  if (sectorCount > available) {
    if (error)
      *error = fmt::format("'{}' holds {} sectors after offset {}, {} asked for", hostPath, available, offsetBytes,
                           sectorCount);
    SetLastErrorCode(kErrorInvalidParameter);
    return nullptr;
  }
  device->m_sectorCount = sectorCount == 0 ? available : sectorCount;
  return device;
}

bool BlockDevice::IsWriteProtected(const std::string& hostPath) {
  if (::access(hostPath.c_str(), W_OK) != 0) return true;
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat st {};
  int readOnly = 0;
  bool isProtected = ::fstat(fd, &st) != 0;
  if (!isProtected && S_ISBLK(st.st_mode)) {
    isProtected = ::ioctl(fd, BLKROGET, &readOnly) != 0 || readOnly != 0;
  } else if (!isProtected) {
    // An image is protected when no write bit is set at all, so mode 0444 counts for root too,
    // whom the access check lets through.
    isProtected = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  }
  ::close(fd);
  return isProtected;
}

bool BlockDevice::Lock(bool exclusive) {
  if (m_fd < 0) return Fail(kErrorInvalidHandle);
  while (::flock(m_fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno != EINTR) return Fail(kErrorSharingViolation);
  }
  return true;
}

bool BlockDevice::Read(uint64_t firstSector, uint32_t count, void* buffer) {
  if (m_fd < 0) return Fail(kErrorInvalidHandle);
  // Subtracting instead of adding keeps a huge firstSector from wrapping around. With 100 sectors,
  // 98 and 2 pass while 98 and 3 fail, as 3 > 2.
  if (firstSector > m_sectorCount || count > m_sectorCount - firstSector) return Fail(kErrorInvalidParameter);
  const uint64_t offset = m_offset + firstSector * m_sectorSize;
  if (!Transfer(m_fd, static_cast<char*>(buffer), size_t{count} * m_sectorSize, offset, ::pread))
    return Fail(kErrorReadFault);
  return true;
}

bool BlockDevice::Write(uint64_t firstSector, uint32_t count, const void* buffer) {
  if (m_fd < 0) return Fail(kErrorInvalidHandle);
  if (m_readOnly) return Fail(kErrorAccessDenied);
  if (firstSector > m_sectorCount || count > m_sectorCount - firstSector) return Fail(kErrorInvalidParameter);
  // Counts calls, whatever their number of sectors, once they have passed the checks above.
  ++g_sectorWrites;
  uint32_t injected = 0;
  if (TestHooks::ShouldFail("BlockDevice::Write", &injected)) return Fail(injected);
  // fetch_sub returns the count before the call: armed with 3, two writes see 3 and 2 and go
  // through, and the third sees 1 and stops before its own data is transferred.
  if (g_writesBeforeStop.load() != 0 && g_writesBeforeStop.fetch_sub(1) == 1) Crash(g_stopSeed.load());
  // Must come before the transfer, which overwrites what this saves.
  if (g_lostWrites.load() != LostWrites::kNone) RememberOldContent(firstSector, count);
  const uint64_t offset = m_offset + firstSector * m_sectorSize;
  if (!Transfer(m_fd, static_cast<const char*>(buffer), size_t{count} * m_sectorSize, offset, ::pwrite))
    return Fail(kErrorWriteFault);
  m_written = true;
  m_writeback->Written(size_t{count} * m_sectorSize);
  return true;
}

bool BlockDevice::Flush() {
  if (m_fd < 0) return Fail(kErrorInvalidHandle);
  if (m_readOnly) return true;
  uint32_t injected = 0;
  if (TestHooks::ShouldFail("BlockDevice::Flush", &injected)) return Fail(injected);
  if (::fdatasync(m_fd) != 0) return Fail(kErrorWriteFault);
  // What the barrier covered can no longer be lost, so the next write of a sector remembers its
  // content anew.
  m_unflushed.clear();
  return true;
}

void BlockDevice::RememberOldContent(uint64_t firstSector, uint32_t count) {
  for (uint64_t sector = firstSector; sector < firstSector + count; ++sector) {
    // The first copy since the last Flush stays; a later one would save data that was itself not
    // flushed yet.
    if (m_unflushed.count(sector)) continue;
    std::vector<char> content(m_sectorSize);
    if (::pread(m_fd, content.data(), content.size(), static_cast<off_t>(m_offset + sector * m_sectorSize)) < 0) {
      continue;
    }
    m_unflushed.emplace(sector, std::move(content));
  }
}

void BlockDevice::Crash(uint64_t seed) {
  // The same seed and the map's ascending order of sectors make the same choice again for the same
  // set of sectors.
  std::minstd_rand chance(static_cast<std::minstd_rand::result_type>(seed));
  for (const auto& [sector, content] : m_unflushed) {
    if (g_lostWrites.load() == LostWrites::kSome && chance() % 2 == 0) continue;
    // A power cut writes what it can: a write that fails here is one more lost write.
    (void)Transfer(m_fd, content.data(), content.size(), m_offset + sector * m_sectorSize, ::pwrite);
  }
  ::_exit(BlockDevice::kCrashExitCode);
}

void BlockDevice::StopAtSectorWrite(uint64_t nth, LostWrites lost) {
  // The counter is stored last because it arms the stop: a write that sees it finds the mode and
  // the seed already set.
  g_lostWrites.store(nth ? lost : LostWrites::kNone);
  g_stopSeed.store(nth);
  g_writesBeforeStop.store(nth);
}

uint64_t BlockDevice::SectorWrites() { return g_sectorWrites.load(); }

}  // namespace platform::host
