#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/blockdevice/BlockDevice.h"
#include "platform/host/cardfat/FatBootSector.h"

namespace platform::host {

// A FAT volume on a block device: its boot sector and access to its
// sectors. Sector numbers count the volume's own sectors (of the BPB's
// size, a multiple of the device's) from the boot sector; nothing outside
// the volume is ever read or written.
class FatVolume {
 public:
  // Reads and checks the boot sector; nullptr with a message when the
  // device does not hold a usable FAT volume. Nothing is written. Short
  // names on the volume are read in oemCodePage, the device's own.
  [[nodiscard]] static std::unique_ptr<FatVolume> Open(std::unique_ptr<BlockDevice> device, uint32_t oemCodePage,
                                                       std::string* error);

  const FatBootSector& Boot() const { return m_boot; }
  BlockDevice& Device() { return *m_device; }
  uint32_t SectorSize() const { return m_boot.bytesPerSector; }
  uint32_t ClusterBytes() const { return m_boot.ClusterBytes(); }
  uint32_t OemCodePage() const { return m_oemCodePage; }

  // Reads the boot sector again (after the medium changed underneath).
  [[nodiscard]] bool Reload(std::string* error);

  // Sector access; false with the last error (kErrorInvalidData for
  // sectors outside the volume).
  [[nodiscard]] bool ReadSectors(uint64_t sector, uint32_t count, void* buffer);
  [[nodiscard]] bool WriteSectors(uint64_t sector, uint32_t count, const void* buffer);
  // Part of a cluster: `count` sectors from sector `first` within it.
  [[nodiscard]] bool ReadClusterSectors(uint32_t cluster, uint32_t first, uint32_t count, void* buffer);
  [[nodiscard]] bool WriteClusterSectors(uint32_t cluster, uint32_t first, uint32_t count, const void* buffer);

 private:
  FatVolume(std::unique_ptr<BlockDevice> device, uint32_t oemCodePage)
      : m_device(std::move(device)), m_oemCodePage(oemCodePage) {}
  [[nodiscard]] bool CheckRange(uint64_t sector, uint32_t count);

  std::unique_ptr<BlockDevice> m_device;
  FatBootSector m_boot;
  uint32_t m_deviceSectorsPerSector = 1;
  uint32_t m_oemCodePage;
};

}  // namespace platform::host
