// The FAT chains and directories of a card as the engine walks them: the
// input is the start of a card, opened raw and checked for fragmentation
// (every folder entered, every chain followed), which only reads.
#include <cstdint>

#include "defrag/FATDefrag.h"
#include "fat/FATHelper.h"
#include "fuzz/MemoryCard.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryCard card;
  card.LoadForEngine(data, size);
  FATVOLUME vol;
  if (!CFATHelper::FATInit(&vol, MemoryCard::kRawName)) return 0;
  CFATDefrag defrag;
  defrag.CheckFragmentation(&vol, nullptr);
  // Only read: the close has nothing to write back.
  (void)CFATHelper::FATClose(&vol);
  return 0;
}
