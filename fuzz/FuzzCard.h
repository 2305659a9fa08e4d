#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A temporary device folder with one storage card ("\Storage Card" on
// DSK1:) whose image is the fuzz input: the input is the start of the card
// and zeros follow up to kCardBytes, so a seed need only hold the first
// sectors of a real card (boot sector, FATs, the first directories).
class FuzzCard {
 public:
  static constexpr uint64_t kCardBytes = 64ull << 20;
  static constexpr const char* kFolder = "Storage Card";
  static constexpr const char* kRawName = "DSK1:";

  // Creates the folder; it is removed when the process ends.
  FuzzCard();

  // Writes the image and opens the device afresh, with the raw-device and
  // volume tables rebuilt; false when the device itself would not open.
  bool Load(const uint8_t* data, size_t size);

 private:
  std::string m_folder;
  std::string m_image;
};
