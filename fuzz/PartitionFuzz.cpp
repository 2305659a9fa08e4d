// The partition table of a card: read by the card driver when the device
// opens (where the volume lies, whether its folder mounts) and by the
// volume table built on top of it.
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzCard.h"
#include "platform/host/Mbr.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzCard card;

  uint8_t sector[platform::host::Mbr::kSize] = {};
  std::memcpy(sector, data, size < sizeof sector ? size : sizeof sector);
  platform::host::Mbr::HasPartitionTable(sector);
  platform::host::Mbr::FindFatPartition(sector);

  card.Load(data, size);
  return 0;
}
