#include "app/StringTable.h"

#include <map>
#include <sstream>

#include "resources/StringTableData.h"

namespace {

// The escapes a text may hold, each a backslash and a letter.
char Unescaped(char letter) {
  switch (letter) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

// Parses "id<TAB>text" lines once; "\t", "\r" and "\n" inside a text are escapes.
std::map<uint32_t, std::string> ParseTable() {
  std::map<uint32_t, std::string> table;
  std::istringstream lines(kStringTableText);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    std::string text;
    for (size_t i = tab + 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && Unescaped(line[i + 1])) {
        text += Unescaped(line[++i]);
      } else {
        text += line[i];
      }
    }
    table[static_cast<uint32_t>(std::stoul(line.substr(0, tab)))] = text;
  }
  return table;
}

}  // namespace

std::string LoadStringText(uint32_t id) {
  static const std::map<uint32_t, std::string> table = ParseTable();
  auto it = table.find(id);
  return it == table.end() ? std::string() : it->second;
}
