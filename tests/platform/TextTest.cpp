// Conversions between UTF-8 and the ANSI code pages: single-byte code
// pages decode through a table, others through a converter kept per
// thread, and both must give what a fresh converter gives.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Text.h"

namespace {

struct AnsiCase {
  uint32_t codePage;
  std::string bytes;
  std::string utf8;
};

const AnsiCase kAnsiCases[] = {
    {1252, "caf\xE9", "caf\xC3\xA9"},
    {1252, "\x80 5", "\xE2\x82\xAC 5"},
    {1252, "a\x81z", "a\xEF\xBF\xBDz"},  // no character at 0x81
    {437, "\x90TAT", "\xC3\x89TAT"},
    {850, "\x8F", "\xC3\x85"},
    {932, "\x82\xA0!", "\xE3\x81\x82!"},  // two bytes for one character
    {932, "A\x82", "A\xEF\xBF\xBD"},      // a lead byte at the end
    {1252, "", ""},
};

TEST(TextTest, AnsiTextDecodesInEveryCodePage) {
  for (const AnsiCase& c : kAnsiCases) {
    EXPECT_EQ(platform::AnsiToUtf8(c.bytes, c.codePage), c.utf8) << c.codePage << " " << c.bytes;
  }
}

TEST(TextTest, EachThreadDecodesAlike) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&failures, t] {
      for (int round = 0; round < 200; ++round) {
        for (const AnsiCase& c : kAnsiCases) {
          if (platform::AnsiToUtf8(c.bytes, c.codePage) != c.utf8) ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int failed : failures) EXPECT_EQ(failed, 0);
}

TEST(TextTest, Utf8EncodesIntoTheCodePage) {
  EXPECT_EQ(platform::Utf8ToAnsi("caf\xC3\xA9 \xE2\x82\xAC", 1252), "caf\xE9 \x80");
  EXPECT_EQ(platform::Utf8ToAnsi("\xE2\x82\xAC", 437), "?");
  EXPECT_EQ(platform::Utf8ToAnsi("\xE3\x81\x82", 932), "\x82\xA0");
}

TEST(TextTest, Utf16IsAppendedAsUtf8) {
  std::string text = "name: ";
  platform::AppendUtf16AsUtf8(u"A\u00E9\U0001F600", &text);
  EXPECT_EQ(text, "name: A\xC3\xA9\xF0\x9F\x98\x80");
  text.clear();
  platform::AppendUtf16AsUtf8(std::u16string(1, u'\xD800'), &text);  // a lone surrogate
  EXPECT_EQ(text, "\xEF\xBF\xBD");
}

// One case rule for every name: Unicode simple case folding, not ASCII
// alone, and never one that makes two spellings of different letters equal.
TEST(TextTest, NamesCompareBySimpleCaseFolding) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"Bob.txt", "bob.TXT", true},
      {"\xC3\x84nne.txt", "\xC3\xA4nne.txt", true},                    // Änne, änne
      {"\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", true},  // Σοφία, σοφία
      {"\xD0\x96\xD1\x83\xD0\xBA", "\xD0\xB6\xD0\xA3\xD0\x9A", true},   // Жук, жУК
      {"\xE2\x84\xAA", "k", true},                                      // the Kelvin sign
      {"\xE1\xBA\x9E", "\xC3\x9F", true},                                // capital sharp s, ß
      {"\xC3\x9F", "ss", false},                                       // simple folding keeps lengths
      {"\xC3\xA4", "a", false},
      {"caf\xE9", "caf\xC3\xA9", false},                               // a stray byte is no character
      {"\xE9", "\xC9", false},
      {"\xC0\xAF", "/", false},                                        // an overlong slash is no slash
      {"abc", "abcd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(platform::FoldCase(c.a) == platform::FoldCase(c.b), c.equal) << c.a << " / " << c.b;
  }
  // Folded code points order the names, so equal names sort together.
  EXPECT_EQ(platform::CompareNoCase("\xC3\x84pfel", "zebra"), 1);
  EXPECT_EQ(platform::CompareNoCase("Zebra", "apfel"), 1);
  EXPECT_EQ(platform::CompareNoCase("apfel", "ZEBRA"), -1);
}

}  // namespace
