#include "platform/FatShortName.h"

#include <algorithm>

#include "platform/Device.h"
#include "platform/Text.h"

namespace platform {

namespace {

constexpr uint8_t kEscapedE5 = 0x05;
constexpr char kStoredE5 = static_cast<char>(0xE5);

// Most names are plain ASCII, which every OEM code page spells alike.
std::string OemText(std::string bytes) {
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  return ascii ? bytes : AnsiToUtf8(bytes, Device::OemCodePage());
}

std::string Unescaped(const uint8_t* bytes, size_t size) {
  std::string text(reinterpret_cast<const char*>(bytes), size);
  if (!text.empty() && text[0] == kEscapedE5) text[0] = kStoredE5;
  return text;
}

// The lower case of the capitals that OEM code pages hold: ASCII and the
// Latin-1 letters.
char16_t Lower(char16_t c) {
  const bool ascii = c >= u'A' && c <= u'Z';
  const bool latin1 = c >= u'\u00C0' && c <= u'\u00DE' && c != u'\u00D7';
  return ascii || latin1 ? static_cast<char16_t>(c + 0x20) : c;
}

// One part without its padding, lower-cased when its flag asks for it.
std::string Part(std::string bytes, bool lower) {
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  const std::string text = OemText(bytes);
  if (!lower) return text;
  std::u16string units = Utf8ToUtf16(text);
  std::transform(units.begin(), units.end(), units.begin(), Lower);
  return Utf16ToUtf8(units);
}

}  // namespace

std::string FatShortName::Raw(const uint8_t* bytes) { return OemText(Unescaped(bytes, kSize)); }

std::string FatShortName::Display(const uint8_t* bytes, uint8_t caseFlags) {
  const std::string name = Unescaped(bytes, kSize);
  const std::string base = Part(name.substr(0, kBaseSize), caseFlags & kLowerBase);
  const std::string ext = Part(name.substr(kBaseSize), caseFlags & kLowerExt);
  return ext.empty() ? base : base + "." + ext;
}

}  // namespace platform
