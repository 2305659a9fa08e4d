#include "resources/tablegen/StringTableFile.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace {

bool IsNameLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The prefix, then a capital or a digit, then letters, digits or '_'.
bool IsName(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  const char first = name[prefix.size()];
  if (!((first >= 'A' && first <= 'Z') || (first >= '0' && first <= '9'))) return false;
  for (char c : name)
    if (!IsNameLetter(c)) return false;
  return true;
}

bool ParseNumber(std::string_view text, uint32_t* pNumber) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *pNumber);
  return error == std::errc() && end == text.data() + text.size();
}

std::string Where(std::string_view fileName, int nLine) {
  return std::string(fileName) + ":" + std::to_string(nLine) + ": ";
}

// Splits one line into its three columns; false when it has fewer.
bool SplitLine(std::string_view line, std::string_view* pNumber, std::string_view* pName, std::string_view* pText) {
  const size_t firstTab = line.find('\t');
  if (firstTab == std::string_view::npos) return false;
  const size_t secondTab = line.find('\t', firstTab + 1);
  if (secondTab == std::string_view::npos) return false;
  *pNumber = line.substr(0, firstTab);
  *pName = line.substr(firstTab + 1, secondTab - firstTab - 1);
  *pText = line.substr(secondTab + 1);
  return true;
}

// The fault of one line, or "" when it reads.
std::string ReadLine(std::string_view line, std::string_view namePrefix, StringTableLine* pLine) {
  std::string_view number, name, text;
  if (!SplitLine(line, &number, &name, &text)) return "a line is NUMBER<TAB>NAME<TAB>TEXT";
  if (!ParseNumber(number, &pLine->nNumber)) return "\"" + std::string(number) + "\" is not a number";
  if (!IsName(name, namePrefix))
    return "\"" + std::string(name) + "\" is not a name starting with " + std::string(namePrefix);
  pLine->name = name;
  pLine->text = text;
  return "";
}

}  // namespace

bool ParseStringTable(std::string_view fileName, std::string_view content, std::string_view namePrefix,
                      StringTableFile* pTable, std::vector<std::string>* pErrors) {
  const size_t nErrorsBefore = pErrors->size();
  pTable->fileName = fileName;
  pTable->lines.clear();
  std::map<uint32_t, int> lineOfNumber;
  std::map<std::string, int> lineOfName;
  int nLine = 0;
  for (size_t start = 0; start < content.size();) {
    const size_t end = std::min(content.find('\n', start), content.size());
    const std::string_view text = content.substr(start, end - start);
    start = end + 1;
    ++nLine;
    if (text.empty() || text[0] == '#') continue;
    StringTableLine line;
    line.nLine = nLine;
    if (const std::string fault = ReadLine(text, namePrefix, &line); !fault.empty()) {
      pErrors->push_back(Where(fileName, nLine) + fault);
      continue;
    }
    if (const auto [it, bNew] = lineOfNumber.emplace(line.nNumber, nLine); !bNew)
      pErrors->push_back(Where(fileName, nLine) + "the number " + std::to_string(line.nNumber) +
                         " is also on line " + std::to_string(it->second));
    if (const auto [it, bNew] = lineOfName.emplace(line.name, nLine); !bNew)
      pErrors->push_back(Where(fileName, nLine) + "the name " + line.name + " is also on line " +
                         std::to_string(it->second));
    pTable->lines.push_back(std::move(line));
  }
  return pErrors->size() == nErrorsBefore;
}

bool CheckTranslation(const StringTableFile& master, const StringTableFile& translation,
                      std::vector<std::string>* pErrors) {
  const size_t nErrorsBefore = pErrors->size();
  std::map<uint32_t, const StringTableLine*> masterLines;
  for (const StringTableLine& line : master.lines) masterLines[line.nNumber] = &line;
  for (const StringTableLine& line : translation.lines) {
    const auto it = masterLines.find(line.nNumber);
    if (it == masterLines.end()) {
      pErrors->push_back(Where(translation.fileName, line.nLine) + "the number " + std::to_string(line.nNumber) +
                         " is not in " + master.fileName);
    } else if (it->second->name != line.name) {
      pErrors->push_back(Where(translation.fileName, line.nLine) + "the number " + std::to_string(line.nNumber) +
                         " is " + it->second->name + " in " + master.fileName + ", not " + line.name);
    }
  }
  return pErrors->size() == nErrorsBefore;
}

std::string UnescapedText(std::string_view text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : 0;
    if (text[i] == '\\' && (next == 'n' || next == 'r' || next == 't')) {
      result += next == 'n' ? '\n' : next == 'r' ? '\r' : '\t';
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}
