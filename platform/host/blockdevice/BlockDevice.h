#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/blockdevice/WritebackStarter.h"

namespace platform::host {

// Sector access to a storage card on the host: an image file or a block
// device, optionally a window of it (a partition) starting at a byte
// offset. Every read and write is checked; failures return false and set
// the last error (kErrorReadFault, kErrorWriteFault, kErrorInvalidParameter
// for sectors outside the window, kErrorAccessDenied on read-only media).
//
// Sector writes pass the test hooks "BlockDevice::Write" (fail with an
// error) and the crash stop of StopAtSectorWrite, so tests can cut a run
// at any write; flushes pass "BlockDevice::Flush".
class BlockDevice {
 public:
  ~BlockDevice();
  BlockDevice(const BlockDevice&) = delete;
  BlockDevice& operator=(const BlockDevice&) = delete;

  // Opens the host file; sectorCount 0 means up to the end of the file.
  [[nodiscard]] static std::unique_ptr<BlockDevice> Open(const std::string& hostPath, uint32_t sectorSize,
                                                         uint64_t offsetBytes, uint64_t sectorCount, bool readOnly,
                                                         std::string* error);

  // Whether the medium itself refuses writes, whoever asks: a block device
  // whose read-only flag is set (a write-protected card, a loop device
  // attached read only), an image that no one may write or that this
  // program may not open for writing. Root passes every permission check,
  // so the check asks the medium, not the permissions of this program.
  static bool IsWriteProtected(const std::string& hostPath);

  uint32_t SectorSize() const { return m_sectorSize; }
  uint64_t SectorCount() const { return m_sectorCount; }
  bool ReadOnly() const { return m_readOnly; }
  const std::string& HostPath() const { return m_hostPath; }

  // Claims the medium for as long as this device stays open: alone
  // (exclusive, for a program that writes) or together with other readers.
  // false with kErrorSharingViolation while another program holds a claim
  // that conflicts. Other programs that open the medium without claiming
  // it are not held off.
  [[nodiscard]] bool Lock(bool exclusive);

  [[nodiscard]] bool Read(uint64_t firstSector, uint32_t count, void* buffer);
  [[nodiscard]] bool Write(uint64_t firstSector, uint32_t count, const void* buffer);
  // A write barrier: every write so far is on the medium when it returns
  // (fdatasync on the image or block device). The medium is set writing
  // long before (WritebackStarter), so a barrier mostly waits for the tail.
  [[nodiscard]] bool Flush();

  // Exit code of a process stopped by StopAtSectorWrite.
  static constexpr int kCrashExitCode = 86;

  // What a power cut does to the writes made since the last Flush: a
  // stopped process keeps them all; a medium that holds writes back and
  // reorders them may lose all of them, or any part.
  enum class LostWrites { kNone, kAll, kSome };
  // Crash tests: the process ends (with _exit, nothing flushed) right
  // before the nth sector write from now; 0 disarms. With lost writes the
  // sectors written since the last Flush get back what they held at it
  // first: every one, or a part chosen from nth.
  static void StopAtSectorWrite(uint64_t nth, LostWrites lost = LostWrites::kNone);
  // Sector writes this process asked for so far, failed ones included;
  // tests count the writes of a run with it.
  static uint64_t SectorWrites();

 private:
  BlockDevice() = default;

  // Keeps what the sectors held at the last Flush, for a lost-writes stop.
  void RememberOldContent(uint64_t firstSector, uint32_t count);
  [[noreturn]] void Crash(uint64_t seed);

  int m_fd = -1;
  std::string m_hostPath;
  uint32_t m_sectorSize = 512;
  uint64_t m_offset = 0;
  uint64_t m_sectorCount = 0;
  bool m_readOnly = false;
  bool m_written = false;  // synced to the medium when the device closes
  std::unique_ptr<WritebackStarter> m_writeback;  // writable devices only
  std::map<uint64_t, std::vector<char>> m_unflushed;  // sector -> content at the last Flush
};

}  // namespace platform::host
