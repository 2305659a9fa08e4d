#include "platform/FatShortName.h"

#include <algorithm>

#include "platform/Text.h"

namespace platform {

namespace {

constexpr uint8_t kEscapedE5 = 0x05;
constexpr char kStoredE5 = static_cast<char>(0xE5);

// Most names are plain ASCII, which every OEM code page spells alike.
std::string OemText(std::string bytes, uint32_t oemCodePage) {
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  return ascii ? bytes : AnsiToUtf8(bytes, oemCodePage);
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
std::string Part(std::string bytes, bool lower, uint32_t oemCodePage) {
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  const std::string text = OemText(bytes, oemCodePage);
  if (!lower) return text;
  std::u16string units = Utf8ToUtf16(text);
  std::transform(units.begin(), units.end(), units.begin(), Lower);
  return Utf16ToUtf8(units);
}

// A name of plain ASCII is shown as it stands, lower-cased where its flags
// ask; built in place, it fits the string's own buffer and takes no
// allocation (every entry of a folder's listing is shown).
[[nodiscard]] bool PlainDisplay(const uint8_t* bytes, uint8_t caseFlags, std::string* out) {
  if (bytes[0] == kEscapedE5 || !std::all_of(bytes, bytes + FatShortName::kSize, [](uint8_t c) { return c < 0x80; }))
    return false;
  auto append = [out](const uint8_t* part, size_t size, bool lower) {
    while (size > 0 && part[size - 1] == ' ') --size;
    for (size_t i = 0; i < size; ++i) {
      const char c = static_cast<char>(part[i]);
      out->push_back(lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return size;
  };
  out->clear();
  append(bytes, FatShortName::kBaseSize, caseFlags & FatShortName::kLowerBase);
  const size_t base = out->size();
  out->push_back('.');
  if (append(bytes + FatShortName::kBaseSize, FatShortName::kSize - FatShortName::kBaseSize,
             caseFlags & FatShortName::kLowerExt) == 0)
    out->resize(base);
  return true;
}

}  // namespace

std::string FatShortName::Raw(const uint8_t* bytes, uint32_t oemCodePage) {
  return OemText(Unescaped(bytes, kSize), oemCodePage);
}

std::string FatShortName::Display(const uint8_t* bytes, uint8_t caseFlags, uint32_t oemCodePage) {
  std::string shown;
  if (PlainDisplay(bytes, caseFlags, &shown)) return shown;
  const std::string name = Unescaped(bytes, kSize);
  const std::string base = Part(name.substr(0, kBaseSize), caseFlags & kLowerBase, oemCodePage);
  const std::string ext = Part(name.substr(kBaseSize), caseFlags & kLowerExt, oemCodePage);
  return ext.empty() ? base : base + "." + ext;
}

}  // namespace platform
