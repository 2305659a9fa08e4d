#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Conversions at the boundaries whose bytes are fixed: UTF-16 (registry
// strings, long file names) and the device's ANSI code page (log file,
// shortcut files). Text inside the program is UTF-8.
namespace platform {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Utf16ToUtf8 onto the end of out: no allocation once out has the room.
void AppendUtf16AsUtf8(std::u16string_view text, std::string* out);

// UTF-16LE bytes (as stored in registry values) and back. A trailing odd
// byte is ignored; the conversion stops at the first NUL character when
// stopAtNul is set.
std::string Utf16BytesToUtf8(const uint8_t* data, size_t size, bool stopAtNul = true);
std::string Utf8ToUtf16Bytes(std::string_view text, bool withNul = true);

// Converts to and from an ANSI code page such as 1252. Characters the code
// page cannot hold become the converter's default character '?'.
std::string Utf8ToAnsi(std::string_view text, uint32_t codePage);
std::string AnsiToUtf8(std::string_view bytes, uint32_t codePage);

// True when the bytes are UTF-8: every lead byte (0xC2 to 0xF4) is
// followed by its continuation bytes.
bool IsValidUtf8(std::string_view text);

// Number of UTF-16 code units the text takes; CutUtf16 cuts the text after
// at most that many units without splitting a character.
size_t Utf16Length(std::string_view text);
std::string CutUtf16(std::string_view text, size_t maxUnits);

// The one case-insensitive rule of the program, for names and paths alike
// (registry keys, file names, device paths): each character is replaced by
// its Unicode simple case folding ("Ä" and "ä", "K" and the Kelvin sign
// compare equal; "ß" and "ss" do not). Bytes that are not UTF-8 compare as
// they are and never equal a character. Comparing orders by folded code
// point, so equal texts fold to equal strings and sort together.
char32_t FoldCodePoint(char32_t c);
// The same rule for one ASCII character (every other byte stays).
constexpr char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
std::string FoldCase(std::string_view text);
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace platform
