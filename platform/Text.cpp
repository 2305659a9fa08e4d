#include "platform/Text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <map>
#include <optional>

#include <fmt/format.h>

namespace platform {

namespace {

constexpr char kAnsiDefaultChar = '?';

// Decodes one UTF-8 sequence at text[i]; returns the code point and moves i.
// Malformed bytes decode as U+FFFD, one byte at a time.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
  constexpr char32_t kReplacement = 0xFFFD;
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  // The high bits of the lead byte give the number of continuation bytes: 110 means one, 1110 two,
  // 11110 three. Anything else, such as a stray continuation byte, gives 0 and is replaced.
  const size_t extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 0;
  if (extra == 0 || i + extra >= text.size()) {
    ++i;
    return kReplacement;
  }
  // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or three extra
  // bytes. For E2 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
  char32_t cp = lead & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) {
      // Only the lead is consumed, so the byte that broke the sequence is decoded again as a
      // possible start of its own.
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += extra + 1;
  return cp;
}

void EncodeUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct CaseFoldPair {
  char32_t from;
  char32_t to;
};

constexpr CaseFoldPair kSimpleCaseFolding[] = {
#include "platform/CaseFoldTable.inc"
};

// A byte that does not belong to a UTF-8 character compares as a unit of
// its own above every code point, so that it never equals a character.
constexpr char32_t kStrayByteBase = 0x110000;

// The next unit a case-insensitive comparison sees at text[i]: a code
// point, or kStrayByteBase plus a byte that starts no well-formed UTF-8
// character (overlong forms and surrogates included, so that no spelling
// of a byte sequence equals a character it does not encode). Moves i past it.
char32_t NextFoldUnit(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  const size_t start = i;
  const char32_t c = DecodeUtf8(text, i);
  const size_t length = i - start;
  const size_t shortest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  const bool wellFormed = length > 1 && length == shortest && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
  if (!wellFormed) {
    i = start + 1;
    return kStrayByteBase + lead;
  }
  return c;
}

std::string CodePageName(uint32_t codePage) { return fmt::format("CP{}", codePage); }

// The converters this thread opened, one per direction and code page: an
// iconv_open costs far more than converting a name.
class Converters {
 public:
  ~Converters() {
    for (const auto& [key, cd] : m_open) iconv_close(cd);
  }
  // nullopt when iconv cannot convert between the two.
  std::optional<iconv_t> Get(const std::string& from, const std::string& to) {
    const std::string key = from + '>' + to;
    auto it = m_open.find(key);
    // A failed open is stored as well, so an unknown code page costs one iconv_open per thread and
    // direction, not one per text.
    if (it == m_open.end()) it = m_open.emplace(key, iconv_open(to.c_str(), from.c_str())).first;
    if (it->second == kFailed) return std::nullopt;
    iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    return it->second;
  }

 private:
  static inline const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);
  std::map<std::string, iconv_t> m_open;
};

thread_local Converters t_converters;

// Runs iconv over the whole input. An input character the target cannot
// hold becomes replacement and the input moves on by one character.
std::string Convert(std::string_view in, const std::string& from, const std::string& to,
                    std::string_view replacement, bool inputIsUtf8) {
  const std::optional<iconv_t> cd = t_converters.Get(from, to);
  // Without a converter the input comes back unchanged.
  if (!cd) return std::string(in);
  std::string out;
  char buffer[1024];
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    const size_t rc = iconv(*cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    // E2BIG only means that buffer is full: iconv has already moved src and srcLeft past what it
    // converted, so the next round continues from there.
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip one input character.
    out += replacement;
    size_t skip = 1;
    // In UTF-8 input the whole character is skipped, so a three-byte character the code page lacks
    // yields one '?' and not three. DecodeUtf8 moves by at least one byte, which guarantees that
    // the loop ends.
    if (inputIsUtf8) {
      size_t i = 0;
      DecodeUtf8(std::string_view(src, srcLeft), i);
      skip = i;
    }
    src += skip;
    srcLeft -= skip;
  }
  return out;
}

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

// What each byte of a code page decodes to, for code pages whose every
// character is one byte: decoding a text is then a lookup per byte.
struct ByteTable {
  bool singleByte = true;
  std::array<std::string, 256> text;
};

const ByteTable& DecodingTable(uint32_t codePage) {
  thread_local std::map<uint32_t, ByteTable> tables;
  // The table is filled on the first request for a code page. The returned reference stays valid
  // when other code pages are added, because std::map does not move its elements.
  auto [it, added] = tables.try_emplace(codePage);
  if (!added) return it->second;
  ByteTable& table = it->second;
  const std::optional<iconv_t> cd = t_converters.Get(CodePageName(codePage), "UTF-8");
  for (int byte = 0; cd && byte < 256 && table.singleByte; ++byte) {
    char in = static_cast<char>(byte);
    char out[8];
    char* src = &in;
    char* dst = out;
    size_t srcLeft = 1;
    size_t dstLeft = sizeof out;
    iconv(*cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(*cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) {
      table.text[byte].assign(out, dst - out);
    } else if (errno == EILSEQ) {
      table.text[byte] = kUtf8Replacement;
    } else {
      // The byte starts a character of several bytes.
      table.singleByte = false;
    }
  }
  // A code page iconv does not know must not count as single-byte: its table is empty, and
  // AnsiToUtf8 would drop the whole text. Marked this way, the text goes to Convert, which returns
  // it unchanged.
  table.singleByte = table.singleByte && cd.has_value();
  return table;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough room for well-formed text, since a character never takes more UTF-16 units than UTF-8
  // bytes.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = DecodeUtf8(text, i);
    if (cp >= 0x10000) {
      // Splits the 20 bits left after the subtraction into a surrogate pair: U+1F600 leaves
      // 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (cp >> 10));
      out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendUtf16AsUtf8(text, &out);
  return out;
}

void AppendUtf16AsUtf8(std::u16string_view text, std::string* out) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate counts only with a low one right after it; D83D DE00 joins to 0x1F600 and
    // uses up both units. A surrogate without its partner becomes U+FFFD, as it has no valid UTF-8
    // form.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    EncodeUtf8(cp, *out);
  }
}

std::string Utf16BytesToUtf8(const uint8_t* data, size_t size, bool stopAtNul) {
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0 && stopAtNul) break;
    units += unit;
  }
  return Utf16ToUtf8(units);
}

std::string Utf8ToUtf16Bytes(std::string_view text, bool withNul) {
  std::u16string units = Utf8ToUtf16(text);
  // The terminator becomes two zero bytes, so "A" is stored as 41 00 00 00.
  if (withNul) units += u'\0';
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::string Utf8ToAnsi(std::string_view text, uint32_t codePage) {
  return Convert(text, "UTF-8", CodePageName(codePage), std::string_view(&kAnsiDefaultChar, 1), true);
}

std::string AnsiToUtf8(std::string_view bytes, uint32_t codePage) {
  const ByteTable& table = DecodingTable(codePage);
  if (!table.singleByte) return Convert(bytes, CodePageName(codePage), "UTF-8", kUtf8Replacement, false);
  std::string out;
  out.reserve(bytes.size());
  // The cast matters where char is signed: byte 0xE9 would otherwise be a negative index.
  for (const char byte : bytes) out += table.text[static_cast<uint8_t>(byte)];
  return out;
}

size_t Utf16Length(std::string_view text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) units += DecodeUtf8(text, i) >= 0x10000 ? 2 : 1;
  return units;
}

std::string CutUtf16(std::string_view text, size_t maxUnits) {
  size_t units = 0;
  size_t i = 0;
  while (i < text.size()) {
    // Decoding moves next and not i, so i still marks the start of a character that does not fit.
    // With maxUnits 2, "a" followed by U+1F600 is cut to "a", because the pair would bring the
    // count to 3.
    size_t next = i;
    const size_t width = DecodeUtf8(text, next) >= 0x10000 ? 2 : 1;
    if (units + width > maxUnits) break;
    units += width;
    i = next;
  }
  return std::string(text.substr(0, i));
}

char32_t FoldCodePoint(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  const auto* end = std::end(kSimpleCaseFolding);
  const auto* it = std::lower_bound(std::begin(kSimpleCaseFolding), end, c,
                                    [](const CaseFoldPair& pair, char32_t key) { return pair.from < key; });
  return it != end && it->from == c ? it->to : c;
}

std::string FoldCase(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const char32_t c = NextFoldUnit(text, i);
    if (c >= kStrayByteBase) {
      folded.append(text.substr(start, i - start));
    } else {
      EncodeUtf8(FoldCodePoint(c), folded);
    }
  }
  return folded;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    // Two ASCII characters, the common case, fold on the spot.
    const auto a0 = static_cast<unsigned char>(a[i]);
    const auto b0 = static_cast<unsigned char>(b[j]);
    if ((a0 | b0) < 0x80) {
      const int fa = FoldAscii(static_cast<char>(a0));
      const int fb = FoldAscii(static_cast<char>(b0));
      if (fa != fb) return fa < fb ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    const char32_t ca = FoldCodePoint(NextFoldUnit(a, i));
    const char32_t cb = FoldCodePoint(NextFoldUnit(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i == a.size() && j == b.size()) return 0;
  return i == a.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t extra;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    // The last continuation byte lies at i + extra and must be inside the text; a sequence cut off
    // at the end is refused.
    if (i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace platform
