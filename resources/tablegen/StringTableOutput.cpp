#include "resources/tablegen/StringTableOutput.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The start of a text shown beside its name, cut between two characters.
constexpr size_t kShownTextBytes = 60;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string ShownText(std::string_view text) {
  if (text.size() <= kShownTextBytes) return std::string(text);
  size_t nCut = kShownTextBytes;
  while (nCut > 0 && IsContinuationByte(text[nCut])) --nCut;
  return std::string(text.substr(0, nCut)) + "...";
}

// The text as a C++ string literal; bytes from 0x80 up (UTF-8) stay as
// they are.
std::string Literal(std::string_view text) {
  std::string literal = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': literal += "\\\\"; break;
      case '"': literal += "\\\""; break;
      case '\n': literal += "\\n"; break;
      case '\r': literal += "\\r"; break;
      case '\t': literal += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char octal[8];
          std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
          literal += octal;
        } else {
          literal += c;
        }
    }
  }
  return literal + "\"";
}

std::string GeneratedNote(const StringTableFile& table) {
  return "// Generated from " + table.fileName + " by klemmick_make_string_table; edit that file instead.\n";
}

}  // namespace

std::string IdHeaderText(const StringTableFile& table, std::string_view enumName) {
  std::string text = "#pragma once\n\n" + GeneratedNote(table) + "\n#include <cstdint>\n\n";
  text += "// The numbers of the texts, by name.\nenum " + std::string(enumName) + " : uint32_t {\n";
  for (const StringTableLine& line : table.lines)
    text += "  " + line.name + " = " + std::to_string(line.nNumber) + ",  // \"" + ShownText(line.text) + "\"\n";
  return text + "};\n";
}

std::string TextDataText(const StringTableFile& table, std::string_view dataHeader) {
  std::vector<const StringTableLine*> byNumber;
  for (const StringTableLine& line : table.lines) byNumber.push_back(&line);
  std::sort(byNumber.begin(), byNumber.end(),
            [](const StringTableLine* a, const StringTableLine* b) { return a->nNumber < b->nNumber; });
  std::string text = GeneratedNote(table) + "#include \"" + std::string(dataHeader) + "\"\n\nnamespace {\n\n";
  text += "const StringTableEntry kEntries[] = {\n";
  for (const StringTableLine* line : byNumber)
    text += "    {" + std::to_string(line->nNumber) + ", " + Literal(UnescapedText(line->text)) + "},\n";
  return text + "};\n\n}  // namespace\n\nconst std::span<const StringTableEntry> kStringTable(kEntries);\n";
}
