// The partition table of a card: read by the card driver when the device
// opens it (where the volume lies, whether its folder mounts, what the
// volume driver answers of it) and by the FAT engine when it opens the
// volume.
#include <cstdint>
#include <cstring>

#include "fat/FATHelper.h"
#include "fuzz/MemoryCard.h"
#include "platform/DeviceIo.h"
#include "platform/Mbr.h"
#include "platform/host/objectstore/VolumeDriver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryCard card;

  uint8_t sector[platform::Mbr::kSize] = {};
  std::memcpy(sector, data, size < sizeof sector ? size : sizeof sector);
  // The answers do not matter here: the input only has to end without a
  // crash, a hang or a sanitizer report.
  platform::Mbr::HasPartitionTable(sector);
  (void)platform::Mbr::FindFatPartition(sector);

  if (auto opened = card.OpenForDriver(data, size)) {
    std::string error;
    auto folder = opened->MountFolder(&error);
    uint8_t reply[platform::kVolumeParametersSize];
    uint32_t words[4];
    (void)opened->GetVolumeParameters(reply);
    (void)opened->GetFreeSpace(words);
  }
  card.LoadForEngine(data, size);
  FATVOLUME vol;
  if (CFATHelper::FATInit(&vol, MemoryCard::kRawName)) (void)CFATHelper::FATClose(&vol);
  return 0;
}
