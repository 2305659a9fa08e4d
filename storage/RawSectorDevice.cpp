/*
 * Adapts the single bound handle of CDsk to the sector-device interface of a FAT volume. Bind
 * turns a name into a raw-device record, opens that device and copies the geometry into the new
 * object, which therefore outlives a refresh of the table. Reads, writes and flushes then go
 * through the handle until Close or the destructor gives it up.
 */
#include "storage/RawSectorDevice.h"

#include <string>

#include "app/AppLog.h"
#include "app/System.h"
#include "storage/Dsk.h"
#include "storage/VolumeTable.h"

std::unique_ptr<platform::ISectorDevice> CRawSectorDevice::Bind(std::string_view resource) {
  const DSKINFO* pDskInfo = CVolumeTable::FindRawResource(resource);
  // A volume's folder name gets here after FindRawResource has already logged a warning, even when
  // this second lookup succeeds.
  if (!pDskInfo) pDskInfo = CVolumeTable::GetRawDeviceName(resource);
  if (!pDskInfo) {
    LogWarning("  Could not find the raw device for volume '%s', aborting...", resource);
    return nullptr;
  }
  const platform::DeviceHandle hDev = CDsk::BindDriver(pDskInfo->strDevice);
  if (!hDev) {
    LogWarning("  Could not bind to raw device '%s', aborting...", pDskInfo->strDevice);
    return nullptr;
  }
  return std::make_unique<CRawSectorDevice>(hDev, pDskInfo->dwBytesPerSector, pDskInfo->dwTotalSectors,
                                            (pDskInfo->dwDiskFlags & platform::kDiskInfoFlagReadOnly) != 0);
}

CRawSectorDevice::CRawSectorDevice(platform::DeviceHandle hDev, uint32_t dwSectorSize, uint32_t dwSectorCount,
                                   bool bReadOnly)
    : m_hDev(hDev), m_dwSectorSize(dwSectorSize), m_dwSectorCount(dwSectorCount), m_bReadOnly(bReadOnly) {}

// UnbindDriver logs a close that fails; a destructor can do no more.
CRawSectorDevice::~CRawSectorDevice() {
  if (m_hDev) (void)Close();
}

bool CRawSectorDevice::ReadSectors(uint32_t first, uint32_t count, void* buffer) {
  return CDsk::ReadSectors(m_hDev, first, count, m_dwSectorSize, buffer);
}

bool CRawSectorDevice::WriteSectors(uint32_t first, uint32_t count, const void* data) {
  // With data given the pattern 0 is unused; the result is elapsed milliseconds, 0 only on
  // failure.
  return CDsk::WritePattern(m_hDev, first, count, m_dwSectorSize, 0, data) != 0;
}

bool CRawSectorDevice::Flush() { return CDsk::FlushCache(m_hDev); }

void CRawSectorDevice::KeepAwake() { CSystem::KeepAwake(); }

bool CRawSectorDevice::Close() {
  const bool ok = CDsk::UnbindDriver(m_hDev);
  // Cleared even after a failed close, so the destructor does not close again.
  m_hDev = 0;
  return ok;
}
