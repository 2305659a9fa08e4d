#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/cards/Card.h"

// A storage card held in memory for the FAT fuzz targets, made once per
// process. Each input replaces its content: the input is the start of the
// card and zeros follow up to the size its boot sector or partition table
// gives (at most kCardBytes), so a seed need only hold the first sectors
// of a real card (boot sector, FATs, the first folders).
// The FAT engine reads it through an in-memory sector device; the card's
// own driver, which reads host files, through an image in a memory file.
class MemoryCard {
 public:
  static constexpr uint64_t kCardBytes = 64ull << 20;
  static constexpr uint32_t kSectorSize = 512;
  static constexpr const char* kRawName = "DSK1:";

  MemoryCard();
  MemoryCard(const MemoryCard&) = delete;
  MemoryCard& operator=(const MemoryCard&) = delete;

  // The card's content for the engine: FATInit(&vol, kRawName) binds it.
  // The input's size also picks how the engine caches the card.
  void LoadForEngine(const uint8_t* data, size_t size);
  // The card's content for its driver, opened as the device opens a card
  // (read only: only the engine writes cards); nullptr when the device
  // would leave it out.
  std::unique_ptr<platform::host::Card> OpenForDriver(const uint8_t* data, size_t size);

 private:
  int m_memoryFile = -1;
  std::string m_imagePath;
};
