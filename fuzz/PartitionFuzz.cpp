// The partition table of a card: read by the card driver when the device
// opens (where the volume lies, whether its folder mounts), by the volume
// table built on top of it and by the FAT engine when it opens the volume.
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzCard.h"
#include "platform/Mbr.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzCard card;

  uint8_t sector[platform::Mbr::kSize] = {};
  std::memcpy(sector, data, size < sizeof sector ? size : sizeof sector);
  platform::Mbr::HasPartitionTable(sector);
  platform::Mbr::FindFatPartition(sector);

  card.Load(data, size);
  return 0;
}
