/*
 * Gives sector and cluster access to a FAT volume on a block device. Opening reads and checks the
 * boot sector, and the geometry found there then bounds each later transfer. Callers count in the
 * volume's sectors, which may be larger than the device's; the scaling happens just before the
 * device is called.
 */
#include "platform/host/cardfat/FatVolume.h"

#include <vector>

#include <fmt/format.h>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace platform::host {

namespace {

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

}  // namespace

// Takes over the device, which is destroyed with the volume if the boot sector is refused.
std::unique_ptr<FatVolume> FatVolume::Open(std::unique_ptr<BlockDevice> device, uint32_t oemCodePage,
                                           std::string* error) {
  if (!device) {
    if (error) *error = "no device";
    SetLastErrorCode(kErrorInvalidParameter);
    return nullptr;
  }
  std::unique_ptr<FatVolume> volume(new FatVolume(std::move(device), oemCodePage));
  if (!volume->Reload(error)) return nullptr;
  return volume;
}

bool FatVolume::Reload(std::string* error) {
  const uint32_t deviceSectorSize = m_device->SectorSize();
  if (m_device->SectorCount() == 0) {
    if (error) *error = "the device holds no sector";
    return Fail(kErrorInvalidData);
  }
  std::vector<uint8_t> sector(deviceSectorSize);
  // Returns without Fail so that the device's own error code stays in place.
  if (!m_device->Read(0, 1, sector.data())) {
    if (error) *error = fmt::format("cannot read the boot sector: {}", ErrorCodeText(LastErrorCode()));
    return false;
  }
  FatBootSector boot;
  std::string problem;
  if (!FatBootSector::Parse(sector.data(), sector.size(), &boot, &problem)) {
    if (error) *error = "not a FAT volume: " + problem;
    return Fail(kErrorInvalidData);
  }
  if (boot.bytesPerSector % deviceSectorSize != 0) {
    if (error)
      *error = fmt::format("the volume's {}-byte sectors do not fit the device's {}-byte sectors",
                           boot.bytesPerSector, deviceSectorSize);
    return Fail(kErrorInvalidData);
  }
  // With 4096-byte volume sectors on a 512-byte device the ratio is 8, so volume sector 10 starts
  // at device sector 80.
  const uint32_t ratio = boot.bytesPerSector / deviceSectorSize;
  if (boot.totalSectors * ratio > m_device->SectorCount()) {
    if (error)
      *error = fmt::format("the volume claims {} sectors of {} bytes, the device holds only {} bytes",
                           boot.totalSectors, boot.bytesPerSector, m_device->SectorCount() * deviceSectorSize);
    return Fail(kErrorInvalidData);
  }
  // Stored only after all checks passed, so a failed reload keeps the previous geometry.
  m_boot = boot;
  m_deviceSectorsPerSector = ratio;
  return true;
}

bool FatVolume::CheckRange(uint64_t sector, uint32_t count) {
  // Subtracting avoids the overflow that sector + count could cause, and the first test keeps the
  // difference from wrapping. Of 1000 sectors, 2 from sector 998 pass and 3 fail.
  if (sector > m_boot.totalSectors || count > m_boot.totalSectors - sector) return Fail(kErrorInvalidData);
  return true;
}

bool FatVolume::ReadSectors(uint64_t sector, uint32_t count, void* buffer) {
  return CheckRange(sector, count) &&
         m_device->Read(sector * m_deviceSectorsPerSector, count * m_deviceSectorsPerSector, buffer);
}

bool FatVolume::WriteSectors(uint64_t sector, uint32_t count, const void* buffer) {
  return CheckRange(sector, count) &&
         m_device->Write(sector * m_deviceSectorsPerSector, count * m_deviceSectorsPerSector, buffer);
}

bool FatVolume::ReadClusterSectors(uint32_t cluster, uint32_t first, uint32_t count, void* buffer) {
  // A transfer must stay inside one cluster, because the sectors behind it may belong to another
  // file; callers follow the chain and ask for each cluster separately.
  if (!m_boot.IsValidCluster(cluster) || first + count > m_boot.sectorsPerCluster) return Fail(kErrorInvalidData);
  return ReadSectors(m_boot.ClusterSector(cluster) + first, count, buffer);
}

bool FatVolume::WriteClusterSectors(uint32_t cluster, uint32_t first, uint32_t count, const void* buffer) {
  // Same limits as for reading; here a spill would overwrite the neighbouring cluster.
  if (!m_boot.IsValidCluster(cluster) || first + count > m_boot.sectorsPerCluster) return Fail(kErrorInvalidData);
  return WriteSectors(m_boot.ClusterSector(cluster) + first, count, buffer);
}

}  // namespace platform::host
