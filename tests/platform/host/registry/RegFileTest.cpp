/*
 * Checks both directions of the .reg text format: values appended as text by the writing helpers,
 * and text turned back by ParseRegFile into an ordered list of RegOperation. Two tests join the
 * directions by building a file with the helpers and parsing it again. Value data is raw bytes,
 * with strings held as UTF-16LE including their terminator, while key paths and value names come
 * back as UTF-8. A refused file yields an error that starts with its name and line, and no
 * operations.
 */
#include "platform/host/registry/RegFile.h"

#include <gtest/gtest.h>

#include "platform/Registry.h"

namespace platform::host {
namespace {

// A plain literal passed here ends at its first NUL, so callers with embedded NULs pass a
// std::string built with an explicit length.
std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A parse failure is recorded without ending the test, so the result may be empty; callers check
// its size or use at() before reading elements.
std::vector<RegOperation> ParseOk(std::string_view text) {
  std::vector<RegOperation> ops;
  std::string error;
  EXPECT_TRUE(ParseRegFile(text, "t.reg", &ops, &error)) << error;
  return ops;
}

std::string ValueLine(std::string_view name, uint32_t type, std::string_view data) {
  std::string out;
  AppendRegValue(out, name, type, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  return out;
}

TEST(RegFile, WritesEachTypeInItsForm) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs. The six bytes are 'a', 'b' and one terminator in
  // UTF-16LE, and the empty name is written as @.
  EXPECT_EQ(ValueLine("", kRegSz, "a\0b\0\0\0"s), "@=\"ab\"\n");
  // The data is a backslash and a quote plus terminator; each gets a backslash in front, in the
  // name as well as in the data.
  EXPECT_EQ(ValueLine("q\"b\\", kRegSz, "\\\0\"\0\0\0"s), "\"q\\\"b\\\\\"=\"\\\\\\\"\"\n");
  // Not representable as a quoted string: no NUL, two NULs, odd size, LF.
  EXPECT_EQ(ValueLine("n", kRegSz, "a\0"s), "\"n\"=hex(1):61,00\n");
  // Reading a quoted string adds exactly one terminator, so the quoted form would lose the second
  // NUL.
  EXPECT_EQ(ValueLine("n", kRegSz, "a\0\0\0\0\0"s), "\"n\"=hex(1):61,00,00,00,00,00\n");
  EXPECT_EQ(ValueLine("n", kRegSz, "a\0\0"s), "\"n\"=hex(1):61,00,00\n");
  EXPECT_EQ(ValueLine("n", kRegSz, "\n\0\0\0"s), "\"n\"=hex(1):0a,00,00,00\n");
  // The bytes are stored lowest first, so 78 56 34 12 reads as 12345678. With three bytes, as in
  // the next check, there is no dword to write and the hex form keeps them.
  EXPECT_EQ(ValueLine("d", kRegDword, "\x78\x56\x34\x12"s), "\"d\"=dword:12345678\n");
  EXPECT_EQ(ValueLine("d", kRegDword, "\x01\x02\x03"s), "\"d\"=hex(4):01,02,03\n");
  EXPECT_EQ(ValueLine("b", kRegBinary, ""), "\"b\"=hex:\n");
  EXPECT_EQ(ValueLine("b", kRegDwordBigEndian, "\x12\x34\x56\x78"s), "\"b\"=hex(5):12,34,56,78\n");
  // The number in the parentheses is itself hexadecimal: type 11 becomes b.
  EXPECT_EQ(ValueLine("q", 11, "\x01\0\0\0\0\0\0\0"s), "\"q\"=hex(b):01,00,00,00,00,00,00,00\n");
  EXPECT_EQ(ValueLine("n", kRegNone, ""), "\"n\"=hex(0):\n");
}

TEST(RegFile, LongHexWrapsAndParsesBack) {
  std::string data;
  // The cast wraps past 255, so the 300 bytes cover every byte value and then repeat 0 to 43.
  for (int i = 0; i < 300; ++i) data += static_cast<char>(i);
  std::string text = RegFileHeader();
  AppendRegSection(text, 2, {"Software", "Wrap"});
  AppendRegValue(text, "big", kRegBinary, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  size_t start = 0;
  int lines = 0;
  while (start < text.size()) {
    // Relies on every line, the last included, ending in a newline, since the next one starts at
    // end + 1.
    const size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 80u);
    start = end + 1;
    ++lines;
  }
  // 300 bytes take 899 characters with their commas, which needs at least 12 lines of 80.
  EXPECT_GT(lines, 10);
  const auto ops = ParseOk(text);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].data, Bytes(data));
  EXPECT_EQ(ops[1].type, kRegBinary);
}

TEST(RegFile, ParsesSectionsValuesCommentsAndShortRoots) {
  const auto ops = ParseOk(
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; a comment\r\n"
      "[HKLM\\Software\\A]\r\n"
      "@=\"default\"\r\n"
      "  \"s\" = \"x;y\" ; trailing comment\r\n"
      "\"d\"=DWORD:ff\r\n"
      "\"h\"=hex(2):41,00,\\\r\n"
      "    00,00\r\n"
      "\"gone\"=-\r\n"
      "[-HKEY_CURRENT_USER\\Old\\Key]\r\n"
      "[hkcr]\r\n"
      "[HKU\\.Default]\r\n");
  ASSERT_EQ(ops.size(), 9u);
  EXPECT_EQ(ops[0].kind, RegOperation::kCreateKey);
  EXPECT_EQ(ops[0].root, 2);
  EXPECT_EQ(ops[0].path, (std::vector<std::string>{"Software", "A"}));
  // Lines count from 1 and include blank lines and comments.
  EXPECT_EQ(ops[0].line, 4);
  EXPECT_EQ(ops[1].name, "");
  EXPECT_EQ(ops[1].data, Bytes(std::string("d\0e\0f\0a\0u\0l\0t\0\0\0", 16)));
  EXPECT_EQ(ops[2].name, "s");
  // The semicolon inside the quotes belongs to the string; only the one after the closing quote
  // starts a comment.
  EXPECT_EQ(ops[2].data, Bytes(std::string("x\0;\0y\0\0\0", 8)));
  EXPECT_EQ(ops[3].type, kRegDword);
  EXPECT_EQ(ops[3].data, (std::vector<uint8_t>{0xff, 0, 0, 0}));
  EXPECT_EQ(ops[4].type, 2u);
  // The bytes come from two physical lines joined by the trailing backslash, and the indentation
  // of the second is dropped.
  EXPECT_EQ(ops[4].data, (std::vector<uint8_t>{0x41, 0, 0, 0}));
  EXPECT_EQ(ops[5].kind, RegOperation::kDeleteValue);
  EXPECT_EQ(ops[5].name, "gone");
  EXPECT_EQ(ops[6].kind, RegOperation::kDeleteKey);
  EXPECT_EQ(ops[6].root, 1);
  EXPECT_EQ(ops[6].path, (std::vector<std::string>{"Old", "Key"}));
  EXPECT_EQ(ops[7].root, 0);
  EXPECT_TRUE(ops[7].path.empty());
  EXPECT_EQ(ops[8].root, 3);
  EXPECT_EQ(ops[8].line, 13);
}

TEST(RegFile, ReadsUtf16WithBom) {
  std::string utf16 = "\xFF\xFE";
  for (unsigned char c : std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\K")) {
    utf16 += static_cast<char>(c);
    utf16 += '\0';
  }
  // Thirteen UTF-16 units, hence the length 26: the rest of the key line, then a value "v" holding
  // U+20AC.
  utf16 += std::string("\xE9\x00]\x00\r\x00\n\x00\"\x00v\x00\"\x00=\x00\"\x00\xAC\x20\"\x00\r\x00\n\x00", 26);
  const auto ops = ParseOk(utf16);
  ASSERT_EQ(ops.size(), 2u);
  // U+00E9 becomes the two UTF-8 bytes C3 A9 in the path, whereas string data stays UTF-16LE.
  EXPECT_EQ(ops[0].path, (std::vector<std::string>{"K\xC3\xA9"}));
  EXPECT_EQ(ops[1].data, (std::vector<uint8_t>{0xAC, 0x20, 0, 0}));
}

TEST(RegFile, Regedit4StringsAreAnsi) {
  const auto ops = ParseOk(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Caf\xE9]\n"
      "\"s\"=\"\xE9\x80\"\n"
      "\"e\"=hex(2):25,e9,25,00\n"
      "\"m\"=hex(7):61,00,e9,00,00\n"
      "\"b\"=hex:e9\n");
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[0].path, (std::vector<std::string>{"Caf\xC3\xA9"}));
  // Each ANSI byte is widened to a UTF-16 unit: E9 keeps its value, but 80 becomes U+20AC, as in
  // Windows-1252.
  EXPECT_EQ(ops[1].data, (std::vector<uint8_t>{0xE9, 0, 0xAC, 0x20, 0, 0}));
  // Under this header the hex bytes of string types 2 and 7 are ANSI text as well, so four bytes
  // grow to eight.
  EXPECT_EQ(ops[2].data, (std::vector<uint8_t>{0x25, 0, 0xE9, 0, 0x25, 0, 0, 0}));
  EXPECT_EQ(ops[3].data, (std::vector<uint8_t>{0x61, 0, 0, 0, 0xE9, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ops[4].data, (std::vector<uint8_t>{0xE9}));  // binary stays as it is
}

TEST(RegFile, RefusesMalformedInputWithLine) {
  struct Case {
    const char* text;
    int line;
    const char* reason;
  };
  // A bad byte on a continuation line is reported at that physical line, 4, not where the value
  // began. In "a="b the second quote closes the name a=, so the complaint is about the missing
  // equals sign.
  const Case cases[] = {
      {"", 1, "missing header"},
      {"Windows Registry Editor Version 4.00\n", 1, "wrong header"},
      {"Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A\n", 3, "missing closing bracket"},
      {"Windows Registry Editor Version 5.00\n\n[HKEY_NOWHERE\\A]\n", 3, "unknown root key 'HKEY_NOWHERE'"},
      {"Windows Registry Editor Version 5.00\n\n[HKLM\\A\\\\B]\n", 3, "empty key name"},
      {"Windows Registry Editor Version 5.00\n\n[-HKLM]\n", 3, "cannot delete a root key"},
      {"Windows Registry Editor Version 5.00\n\"a\"=\"b\"\n", 2, "value before any key"},
      {"Windows Registry Editor Version 5.00\n[-HKLM\\A]\n\"a\"=\"b\"\n", 3, "value in a deleted key"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\" \"b\"\n", 3, "expected '=' after value name"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a=\"b\n", 3, "expected '=' after value name"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=\"b\n", 3, "unterminated string"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\n", 3, "unterminated string"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=\"c:\\x\"\n", 3, "bad escape"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=\"b\" x\n", 3, "unexpected text after value"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=hex:0g\n", 3, "bad hex byte '0g'"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=hex:123\n", 3, "bad hex byte '123'"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=hex:01,,02\n", 3, "missing byte"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=hex:01,\\\n  02,zz\n", 4, "bad hex byte 'zz'"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=hex:01,\\", 3, "missing continuation line"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=hex(x):01\n", 3, "bad value type"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=dword:123456789\n", 3, "bad dword"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=dword:\n", 3, "bad dword"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=dword:1x\n", 3, "bad dword"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"a\"=word:1\n", 3, "unknown value data"},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\nstray\n", 3, "unexpected text"},
      {"\xFE\xFFxx", 1, "big-endian"},
  };
  for (const Case& c : cases) {
    std::vector<RegOperation> ops;
    std::string error;
    EXPECT_FALSE(ParseRegFile(c.text, "in.reg", &ops, &error)) << c.text;
    const std::string prefix = "in.reg:" + std::to_string(c.line) + ": ";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error << " for " << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error << " for " << c.text;
    // Holds even where an earlier section line was valid: one bad line discards the whole file's
    // operations.
    EXPECT_TRUE(ops.empty());
  }
}

// A key may lie 512 levels below its root; one level more is refused
// before the path is built any further.
TEST(RegFile, KeysNestedTooDeepAreRefused) {
  const auto file = [](size_t depth) {
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKLM";
    for (size_t i = 0; i < depth; ++i) text += "\\k";
    return text + "]\n";
  };
  EXPECT_EQ(ParseOk(file(kMaxRegKeyDepth)).at(0).path.size(), kMaxRegKeyDepth);
  for (const size_t depth : {kMaxRegKeyDepth + 1, size_t{30000}}) {
    std::vector<RegOperation> ops;
    std::string error;
    EXPECT_FALSE(ParseRegFile(file(depth), "in.reg", &ops, &error));
    // The limit is spelled out here, so a change to kMaxRegKeyDepth must change this text too.
    EXPECT_EQ(error, "in.reg:3: key nested deeper than 512 levels");
    EXPECT_TRUE(ops.empty());
  }
}

TEST(RegFile, NamesWithBracketsQuotesAndSpacesSurvive) {
  std::string text = RegFileHeader();
  AppendRegSection(text, 1, {" lead", "a]b]", "x;y"});
  const std::string v = std::string("\\\"]", 3);
  AppendRegValue(text, v, kRegBinary, nullptr, 0);
  EndRegSection(text);
  const auto ops = ParseOk(text);
  ASSERT_EQ(ops.size(), 2u);
  // Brackets inside a key name do not end the section line, its semicolon starts no comment, and
  // the leading space is kept.
  EXPECT_EQ(ops[0].path, (std::vector<std::string>{" lead", "a]b]", "x;y"}));
  EXPECT_EQ(ops[1].name, v);
  EXPECT_TRUE(ops[1].data.empty());
}

}  // namespace
}  // namespace platform::host
