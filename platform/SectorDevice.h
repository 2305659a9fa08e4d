#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

// The medium under a FAT volume, as the FAT engine sees it: whole sectors
// read and written by their absolute number, a write barrier, the device
// kept awake through long work, its size and whether it takes writes. The engine learns nothing
// else about the device; the layer that finds and binds devices provides
// the binder, so the engine never reaches a device table or a driver.
class ISectorDevice {
 public:
  virtual ~ISectorDevice() = default;

  virtual uint32_t SectorSize() const = 0;
  virtual uint32_t SectorCount() const = 0;
  // The medium refuses every write (a write-protected card); the engine
  // then writes nothing at all.
  virtual bool ReadOnly() const = 0;
  // count sectors from first; false on a failed transfer, which the
  // device has logged.
  [[nodiscard]] virtual bool ReadSectors(uint32_t first, uint32_t count, void* buffer) = 0;
  [[nodiscard]] virtual bool WriteSectors(uint32_t first, uint32_t count, const void* data) = 0;
  // A write barrier: true once every sector written so far is on the medium.
  [[nodiscard]] virtual bool Flush() = 0;
  // Keeps the device from going to sleep during long work.
  virtual void KeepAwake() = 0;
  // Releases the device; false when it could not be released. Nothing is
  // read or written after it.
  [[nodiscard]] virtual bool Close() = 0;
};

// Finds and binds the device of a resource (a raw device name or a volume's
// folder name); nullptr, with the reason logged, when there is none.
using SectorDeviceBinder = std::unique_ptr<ISectorDevice> (*)(std::string_view resource);

}  // namespace platform
