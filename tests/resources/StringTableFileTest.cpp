/*
 * Checks the path of a string table from its tab-separated source to the texts compiled into the
 * program. Tables are parsed from literals in memory; the results are then checked for their lines
 * and faults, compared as master and translation, or turned into the header and data sources. The
 * last test leaves the parser aside and reads the finished table through LoadStringText.
 */
#include "resources/tablegen/StringTableFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/StringTable.h"
#include "resources/tablegen/StringTableOutput.h"

namespace {

// Also checks that the parser's result and its error list agree. The list must be empty on entry,
// or a sound text would fail this check.
StringTableFile Parse(const std::string& content, std::vector<std::string>* pErrors) {
  StringTableFile table;
  const bool bRead = ParseStringTable("t.txt", content, "kStr", &table, pErrors);
  EXPECT_EQ(bRead, pErrors->empty()) << content;
  return table;
}

TEST(StringTableFileTest, ReadsLinesAndSkipsCommentsAndEmptyLines) {
  std::vector<std::string> errors;
  const StringTableFile table = Parse("# texts\n\n7\tkStrSeven\tSeven\n8\tkStr8\t\n9\tkStrTab\ta\tb\n", &errors);
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(table.lines.size(), 3u);
  EXPECT_EQ(table.lines[0].nNumber, 7u);
  EXPECT_EQ(table.lines[0].name, "kStrSeven");
  EXPECT_EQ(table.lines[0].nLine, 3);
  EXPECT_EQ(table.lines[1].text, "");
  EXPECT_EQ(table.lines[2].text, "a\tb");
}

// Each fault stops the build with the file, the line and what is wrong.
TEST(StringTableFileTest, RefusesEveryFaultWithItsLine) {
  struct Case {
    const char* content;
    const char* error;
  };
  // 4294967296 is 2^32, one more than a 32-bit number holds. A duplicate is reported on its second
  // line and points back to the first.
  const Case cases[] = {
      {"1\tkStrA\tA\n1\tkStrB\tB\n", "t.txt:2: the number 1 is also on line 1"},
      {"1\tkStrA\tA\n2\tkStrA\tB\n", "t.txt:2: the name kStrA is also on line 1"},
      {"1\tkStrA\n", "t.txt:1: a line is NUMBER<TAB>NAME<TAB>TEXT"},
      {"1\tA\n", "t.txt:1: a line is NUMBER<TAB>NAME<TAB>TEXT"},
      {"x1\tkStrA\tA\n", "t.txt:1: \"x1\" is not a number"},
      {"+1\tkStrA\tA\n", "t.txt:1: \"+1\" is not a number"},
      {"4294967296\tkStrA\tA\n", "t.txt:1: \"4294967296\" is not a number"},
      {"1\tkA\tA\n", "t.txt:1: \"kA\" is not a name starting with kStr"},
      {"1\tkStrlower\tA\n", "t.txt:1: \"kStrlower\" is not a name starting with kStr"},
      {"1\tkStrA-B\tA\n", "t.txt:1: \"kStrA-B\" is not a name starting with kStr"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    Parse(c.content, &errors);
    ASSERT_EQ(errors.size(), 1u) << c.content;
    EXPECT_EQ(errors[0], c.error);
  }
}

TEST(StringTableFileTest, TranslationFollowsTheNamesOfItsMaster) {
  std::vector<std::string> errors;
  StringTableFile master = Parse("1\tkStrA\tA\n2\tkStrB\tB\n", &errors);
  // A translation may leave out entries of its master.
  StringTableFile partial = Parse("2\tkStrB\tBe\n", &errors);
  ASSERT_TRUE(errors.empty());
  EXPECT_TRUE(CheckTranslation(master, partial, &errors));

  StringTableFile wrong = Parse("1\tkStrB\tBe\n3\tkStrC\tCe\n", &errors);
  // Parse calls each table t.txt, so the translation is renamed to tell the two files apart in the
  // messages.
  wrong.fileName = "de.txt";
  EXPECT_FALSE(CheckTranslation(master, wrong, &errors));
  EXPECT_EQ(errors, (std::vector<std::string>{"de.txt:1: the number 1 is kStrA in t.txt, not kStrB",
                                              "de.txt:2: the number 3 is not in t.txt"}));
}

TEST(StringTableFileTest, OutputsNameEveryNumberAndQuoteEveryText) {
  std::vector<std::string> errors;
  // The numbers descend on purpose: the enum starts with the first line of the file, while the
  // data is sorted by number. The backslash before %s is doubled in the output, whereas \n and \t
  // stay escapes.
  const StringTableFile table = Parse("9\tkStrLate\tsay \"%s\\%s\"\\n\n3\tkStrEarly\ta\\tb\n", &errors);
  ASSERT_TRUE(errors.empty());
  const std::string header = IdHeaderText(table, "Ids");
  EXPECT_NE(header.find("enum Ids : uint32_t {\n  kStrLate = 9,"), std::string::npos) << header;
  EXPECT_NE(header.find("  kStrEarly = 3,"), std::string::npos) << header;
  const std::string data = TextDataText(table, "d.h");
  EXPECT_NE(data.find("    {3, \"a\\tb\"},\n    {9, \"say \\\"%s\\\\%s\\\"\\n\"},\n"), std::string::npos) << data;
}

// The compiled-in table, escapes read: a line break, a backslash that is
// itself, quotes and a character beyond ASCII.
TEST(StringTableFileTest, ProgramTextsAreCompiledInAsTheTableHasThem) {
  EXPECT_TRUE(LoadStringText(kStrWelcome).starts_with("Welcome to %s!\n\nDouble-click"));
  EXPECT_EQ(LoadStringText(kStrEntryNotUpdated), "Could not update the directory entry of \"%s\\%s\"");
  EXPECT_EQ(LoadStringText(kStrMenuRotateCW), "Rotate 90\u00BA CW");
  EXPECT_EQ(LoadStringText(kStrDupStats).find("\r\n\r\nTap"), 149u);
  EXPECT_EQ(LoadStringText(kStrNotAvailable), "N/A");
  // Numbers without an entry give an empty text.
  EXPECT_EQ(LoadStringText(30), "");
  EXPECT_EQ(LoadStringText(37400), "");
}

}  // namespace
