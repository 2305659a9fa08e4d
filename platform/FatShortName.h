#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The short (8.3) name of a FAT directory entry: 11 bytes, the base and
// the extension each padded with spaces, in the OEM code page of the
// system that wrote the card, which its reader names (the device's own). The
// entry's DIR_NTRes byte may ask for the base or the extension to be shown
// in lower case: that is how a name like "readme.txt" is stored without a
// long name. One reader, shared by the FAT engine and the host's card
// driver.
class FatShortName {
 public:
  static constexpr size_t kSize = 11;
  static constexpr size_t kBaseSize = 8;
  static constexpr uint8_t kLowerBase = 0x08;  // DIR_NTRes bits
  static constexpr uint8_t kLowerExt = 0x10;

  // The 11 bytes as text, padding kept ("README  TXT"); a first byte 0x05
  // stands for 0xE5.
  static std::string Raw(const uint8_t* bytes, uint32_t oemCodePage);

  // The name as shown: "README.TXT", "readme.txt" with both lower-case
  // flags, "MAKEFILE" without an extension.
  static std::string Display(const uint8_t* bytes, uint8_t caseFlags, uint32_t oemCodePage);
};

}  // namespace platform
