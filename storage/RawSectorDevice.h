#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/DeviceIo.h"
#include "platform/SectorDevice.h"

// A raw storage device of CDsk as the sector device of a FAT volume. Bind
// takes the place of a device in the raw-device table, so at most one is
// bound at any time, as CDsk binds one handle.
class CRawSectorDevice : public platform::ISectorDevice {
 public:
  // The device of a raw device name ("DSK1:") or of a volume's folder name,
  // bound; nullptr, with a warning, when there is none or it cannot be bound.
  [[nodiscard]] static std::unique_ptr<platform::ISectorDevice> Bind(std::string_view resource);

  CRawSectorDevice(platform::DeviceHandle hDev, uint32_t dwSectorSize, uint32_t dwSectorCount, bool bReadOnly);
  ~CRawSectorDevice() override;
  CRawSectorDevice(const CRawSectorDevice&) = delete;
  CRawSectorDevice& operator=(const CRawSectorDevice&) = delete;

  uint32_t SectorSize() const override { return m_dwSectorSize; }
  uint32_t SectorCount() const override { return m_dwSectorCount; }
  bool ReadOnly() const override { return m_bReadOnly; }
  [[nodiscard]] bool ReadSectors(uint32_t first, uint32_t count, void* buffer) override;
  [[nodiscard]] bool WriteSectors(uint32_t first, uint32_t count, const void* data) override;
  [[nodiscard]] bool Flush() override;
  void KeepAwake() override;
  [[nodiscard]] bool Close() override;

 private:
  platform::DeviceHandle m_hDev;
  uint32_t m_dwSectorSize;
  uint32_t m_dwSectorCount;
  bool m_bReadOnly;
};
