// The shortcut reader: shortcut files come from anywhere on the device.
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/shortcuts/LinkFile.h"

namespace {

constexpr uint32_t kWesternCodePage = 1252;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Only bytes that decode as text reach the parser; every other outcome ends the run for this
  // input.
  if (DecodeLinkBytes(bytes, kWesternCodePage, &text) != LinkRead::kText) return 0;
  const LinkCommand command = ParseLinkCommand(text);
  if (!command.bShellItem) {
    // The results are dropped: the calls serve to run both conversions on whatever the parser
    // produced.
    command.Target();
    command.QuotedWideText();
  }
  return 0;
}
