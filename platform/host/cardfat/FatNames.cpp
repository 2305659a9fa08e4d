/*
 * Turns file names into the bytes a FAT directory stores for them. A name is first tried as a
 * plain 8.3 entry whose flags keep its case; otherwise it is reduced to a basis that can take a
 * numeric tail, and its full text goes into long-name slots. The slots carry a checksum of the
 * short name, so the tail must be settled before they are built.
 */
#include "platform/host/cardfat/FatNames.h"

#include <cstring>
#include <string>

#include "platform/FatLayout.h"

namespace platform::host::fat {

using namespace fatlayout;

namespace {

constexpr char kReplacement = '_';

bool IsShortNameChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  // strchr also finds the terminating NUL of its string, so a zero byte has to be ruled out first.
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
char Upper(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the letters of a part are all lower (lower = true) or all upper
// case; false for mixed case.
[[nodiscard]] bool OneCase(std::string_view part, bool* lower) {
  bool anyLower = false, anyUpper = false;
  for (const char c : part) {
    anyLower = anyLower || IsLower(c);
    anyUpper = anyUpper || IsUpper(c);
  }
  *lower = anyLower;
  // A part without letters, such as "123" or an empty extension, passes with lower = false.
  return !(anyLower && anyUpper);
}

// Fills a space-padded part with up to size characters of text, mapping
// each through the short-name rules; returns whether anything was lost.
[[nodiscard]] bool PutPart(uint8_t* out, size_t size, std::string_view text) {
  // Upper-casing does not count as a loss; cutting the text or replacing a character does.
  bool lossy = text.size() > size;
  std::memset(out, ' ', size);
  for (size_t i = 0; i < text.size() && i < size; ++i) {
    const char c = Upper(text[i]);
    if (IsShortNameChar(static_cast<unsigned char>(c))) {
      out[i] = static_cast<uint8_t>(c);
    } else {
      out[i] = kReplacement;
      lossy = true;
    }
  }
  return lossy;
}

}  // namespace

bool FitsShortName(std::string_view name, ShortName* shortName, uint8_t* caseFlags) {
  const size_t dot = name.find('.');
  // Without a dot both searches give npos and the whole name is the base; a second dot or a
  // leading one fails.
  if (dot != name.rfind('.') || dot == 0) return false;
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == name.npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > dir::kBaseLength || ext.size() > dir::kExtLength) return false;
  if (dot != name.npos && ext.empty()) return false;
  bool baseLower = false, extLower = false;
  // Each part has one case flag, so "readme.TXT" fits with just the base flag set, while
  // "ReadMe.txt" does not fit.
  if (!OneCase(base, &baseLower) || !OneCase(ext, &extLower)) return false;
  if (PutPart(shortName->data(), dir::kBaseLength, base) ||
      PutPart(shortName->data() + dir::kBaseLength, dir::kExtLength, ext))
    return false;
  *caseFlags = (baseLower ? dir::kCaseLowerBase : 0) | (extLower ? dir::kCaseLowerExt : 0);
  return true;
}

// "my file.tar.gz" loses its space and first dot, giving "myfiletar" and "gz"; the base is then
// cut to "MYFILETA" and lossy is set.
ShortName BasisShortName(std::string_view name, bool* lossy) {
  // Leading dots never start an extension.
  const size_t first = name.find_first_not_of('.');
  name = first == name.npos ? std::string_view() : name.substr(first);
  const size_t dot = name.rfind('.');
  std::string base, ext;
  bool dropped = first != 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == ' ' || (c == '.' && i != dot)) {
      dropped = true;
      continue;
    }
    if (i == dot) continue;
    // A UTF-8 sequence becomes one replacement character.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
    (dot != name.npos && i > dot ? ext : base) += c;
  }
  if (base.empty()) {
    base = std::string(1, kReplacement);
    dropped = true;
  }
  ShortName out;
  const bool baseLost = PutPart(out.data(), dir::kBaseLength, base);
  const bool extLost = PutPart(out.data() + dir::kBaseLength, dir::kExtLength, ext);
  *lossy = dropped || baseLost || extLost;
  return out;
}

// The base is shortened just enough for the tail: "MYFILETA" with n = 12 keeps five characters and
// becomes "MYFIL~12", while "AB" with n = 1 becomes "AB~1". The tail must fit the eight base
// bytes, so n may have at most seven digits.
ShortName WithNumericTail(const ShortName& basis, uint32_t n) {
  const std::string tail = "~" + std::to_string(n);
  size_t baseLength = dir::kBaseLength;
  while (baseLength > 0 && basis[baseLength - 1] == ' ') --baseLength;
  const size_t keep = std::min(baseLength, dir::kBaseLength - tail.size());
  ShortName out = basis;
  std::memcpy(out.data() + keep, tail.data(), tail.size());
  for (size_t i = keep + tail.size(); i < dir::kBaseLength; ++i) out[i] = ' ';
  return out;
}

size_t LongNameSlotCount(size_t utf16Length) {
  return (utf16Length + dir::kLfnCharsPerSlot - 1) / dir::kLfnCharsPerSlot;
}

std::vector<uint8_t> LongNameSlots(const std::u16string& name, const ShortName& shortName) {
  const size_t count = LongNameSlotCount(name.size());
  const uint8_t checksum = dir::ShortNameChecksum(shortName.data());
  std::vector<uint8_t> slots(count * dir::kEntrySize, 0);
  for (size_t order = 1; order <= count; ++order) {
    // Slots are filled from the back: for 20 UTF-16 units, order 2 lies first with units 13 to 19,
    // and order 1 follows with units 0 to 12.
    uint8_t* slot = slots.data() + (count - order) * dir::kEntrySize;
    slot[dir::kLfnOrder] = static_cast<uint8_t>(order | (order == count ? dir::kLfnLastFlag : 0));
    slot[dir::kAttributes] = dir::kAttrLongName;
    slot[dir::kLfnChecksum] = checksum;
    for (size_t k = 0; k < dir::kLfnCharsPerSlot; ++k) {
      const size_t index = (order - 1) * dir::kLfnCharsPerSlot + k;
      // The name ends with one NUL when it does not fill the slot, then padding.
      const uint16_t unit = index < name.size() ? name[index] : index == name.size() ? 0 : dir::kLfnPadding;
      Put16(slot + dir::kLfnCharOffsets[k], unit);
    }
  }
  return slots;
}

}  // namespace platform::host::fat
