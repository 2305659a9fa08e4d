#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One string table file as the build reads it. A line is
//   NUMBER<TAB>NAME<TAB>TEXT
// or a comment (starting with '#') or empty. The number is what the program
// and its stored answers know a text by, the name is what its code calls
// it, and in the text "\n", "\r" and "\t" stand for a line break, a carriage
// return and a tab; any other backslash is itself.
//
// The file is refused, with one message per fault naming the file and the
// line, when a line lacks a column, a number is not one, a name is not an
// identifier starting with the table's prefix, or when a number or a name
// stands on two lines: every text has one name and every name one text.

struct StringTableLine {
  uint32_t nNumber = 0;
  std::string name;
  std::string text;  // as it stands in the file, escapes not yet read
  int nLine = 0;
};

struct StringTableFile {
  std::string fileName;               // as the messages name it
  std::vector<StringTableLine> lines;  // in the order of the file
};

// Reads content as the table fileName; false, with the faults appended to
// *pErrors, when it is refused.
bool ParseStringTable(std::string_view fileName, std::string_view content, std::string_view namePrefix,
                      StringTableFile* pTable, std::vector<std::string>* pErrors);

// A translation of master may leave texts out, but each number it has must
// be one of master's, under the same name. False, with the faults appended
// to *pErrors, when it is not.
bool CheckTranslation(const StringTableFile& master, const StringTableFile& translation,
                      std::vector<std::string>* pErrors);

// The text with its escapes read.
std::string UnescapedText(std::string_view text);
