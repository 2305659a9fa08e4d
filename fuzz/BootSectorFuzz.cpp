// The boot-sector search and the BIOS parameter block: the input is the
// start of a card, which the FAT engine opens raw and closes again.
#include <cstdint>
#include <cstring>

#include "fat/FATHelper.h"
#include "fuzz/MemoryCard.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryCard card;

  uint8_t sector[512] = {};
  std::memcpy(sector, data, size < sizeof sector ? size : sizeof sector);
  FATVOLUME parsed;
  // The answers do not matter here: the input only has to end without a
  // crash, a hang or a sanitizer report.
  (void)CBootSector::ParseBPB(&parsed, sector);

  card.LoadForEngine(data, size);
  FATVOLUME vol;
  if (CFATHelper::FATInit(&vol, MemoryCard::kRawName)) (void)CFATHelper::FATClose(&vol);
  return 0;
}
