#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceIo.h"
#include "platform/host/blockdevice/BlockDevice.h"
#include "platform/host/cardfat/FatBootSector.h"
#include "platform/host/cardfat/FatFormatter.h"
#include "platform/host/description/DeviceDescription.h"

namespace platform::host {

class CardVolume;
class VolumeDriver;

// Where and how a volume format request would lay out a card.
struct FormatPlan {
  bool wholeDevice = true;  // the volume starts at sector 0, without a partition table
  uint64_t firstSector = 0;
  FormatOptions options;
  FatBootSector layout;
};

// One storage card of the emulated handheld: its raw device (the whole
// image or block device) and the FAT volume on it, either the whole device
// or the first FAT partition of its partition table. It carries out the
// requests of the raw device and of the card's volume driver; failures
// return false and set the last error.
class Card {
 public:
  ~Card();

  // Opens the card's image (a path relative to the device folder lies
  // below it); nullptr with a message when it cannot be used at all. A
  // card opened to write is held for this program alone until it closes,
  // a write-protected one is shared with other readers; a card that
  // another program holds against this use is refused. Its file system
  // reads short names in oemCodePage, the device's own.
  [[nodiscard]] static std::unique_ptr<Card> Open(const CardDescription& description, const std::string& deviceFolder,
                                                  uint32_t oemCodePage, std::string* error);
  // The host path of the card's image or device.
  static std::string ImagePath(const CardDescription& description, const std::string& deviceFolder);

  const CardDescription& Description() const { return m_description; }
  const std::string& HostPath() const { return m_raw->HostPath(); }
  uint32_t SectorSize() const { return m_raw->SectorSize(); }
  uint64_t TotalSectors() const { return m_raw->SectorCount(); }
  bool HasPartitionTable() const { return m_hasMbr; }
  uint64_t VolumeFirstSector() const { return m_volumeFirst; }

  // The driver of the card's folder, serving its file system. A card that
  // holds none that mounts (blank, damaged) gets its folder all the same,
  // empty until a format repairs the card, and *error tells why. The mount
  // table owns the driver; the card keeps using it for formats and erases.
  [[nodiscard]] std::unique_ptr<VolumeDriver> MountFolder(std::string* error);
  bool HasFolder() const { return m_folder != nullptr; }
  // Ends the file system of the folder (it writes back what it holds).
  void Unmount();

  // Raw device requests.
  void GetDiskInfo(DiskInfo* info) const;
  // Fills a storage identifier reply; its size in *size.
  [[nodiscard]] bool GetStorageId(uint8_t* reply, uint32_t replySize, uint32_t* size) const;
  [[nodiscard]] bool ReadSectors(uint64_t first, uint32_t count, void* buffer);
  [[nodiscard]] bool WriteSectors(uint64_t first, uint32_t count, const void* buffer);
  // Makes every write so far reach the medium (a write barrier).
  [[nodiscard]] bool Flush();
  // Low-level format: the whole device reads zero afterwards, partition
  // table included, and the folder has no file system until a format.
  // progress (may be null) hears of the sectors written over.
  [[nodiscard]] bool Erase(IDeviceWorkProgress* progress);

  // Volume driver requests.
  [[nodiscard]] bool GetVolumeParameters(uint8_t* reply);  // kVolumeParametersSize bytes
  [[nodiscard]] bool GetFreeSpace(uint32_t* words);        // four words
  // request nullptr: the driver's own choice of every parameter; progress
  // (may be null) hears of the sectors written.
  [[nodiscard]] bool FormatVolume(const FormatVolumeRequest* request, IDeviceWorkProgress* progress);
  // What FormatVolume would write, without writing: false with a message
  // and kErrorInvalidParameter for a malformed request, kErrorNotSupported
  // for a file system the card cannot hold. The options of a well-formed
  // request are filled either way.
  [[nodiscard]] bool PlanFormat(const FormatVolumeRequest* request, FormatPlan* plan, std::string* error) const;

 private:
  Card() = default;

  // Finds the sector size and where the volume lies from sector 0.
  [[nodiscard]] bool ReadLayout(std::string* error);
  // Opens the raw device again with another sector size.
  [[nodiscard]] bool ReopenAs(uint32_t sectorSize, std::string* error);
  [[nodiscard]] std::unique_ptr<VolumeDriver> OpenFileSystem(std::string* error);
  // The boot sector of the mounted volume (kErrorNotReady without one).
  [[nodiscard]] bool ReadBootSector(FatBootSector* boot, std::vector<uint8_t>* sector);
  // Mounts the volume's file system on the folder driver.
  [[nodiscard]] bool AttachFileSystem(std::string* error);
  // Rewrites the partition type after a format changed the FAT type.
  [[nodiscard]] bool UpdatePartitionType(uint32_t fatBits, uint64_t volumeSectors);
  [[nodiscard]] bool ZeroDevice(IDeviceWorkProgress* progress);

  CardDescription m_description;
  std::unique_ptr<BlockDevice> m_raw;
  uint32_t m_oemCodePage = 0;
  bool m_readOnly = false;
  bool m_hasMbr = false;
  uint64_t m_volumeFirst = 0;
  uint64_t m_volumeSectors = 0;
  CardVolume* m_folder = nullptr;  // owned by the mount table
};

}  // namespace platform::host
