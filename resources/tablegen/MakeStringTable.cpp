// Checks a string table and writes the header of its names (and, for the
// program's own table, the source of its texts):
//   klemmick_make_string_table --prefix P --enum E --header OUT.h
//       [--data OUT.cpp --data-header H] TABLE [--translation FILE]...
// A table that is refused fails the build, each fault on a line of its own.
// An output whose content did not change is left alone, so a new text
// rebuilds only the source of the texts.

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "resources/tablegen/StringTableFile.h"
#include "resources/tablegen/StringTableOutput.h"

namespace {

struct Options {
  std::map<std::string, std::string> values;  // --prefix, --enum, --header, --data, --data-header
  std::string table;
  std::vector<std::string> translations;
};

bool ParseOptions(int argc, char** argv, Options* pOptions) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) {
      if (!pOptions->table.empty()) return false;
      pOptions->table = arg;
    } else if (i + 1 == argc) {
      return false;
    } else if (arg == "--translation") {
      pOptions->translations.push_back(argv[++i]);
    } else {
      pOptions->values[arg] = argv[++i];
    }
  }
  const bool bDataComplete = pOptions->values.count("--data") == pOptions->values.count("--data-header");
  return !pOptions->table.empty() && pOptions->values.count("--prefix") && pOptions->values.count("--enum") &&
         pOptions->values.count("--header") && bDataComplete;
}

bool ReadFile(const std::string& path, std::string* pContent) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  *pContent = content.str();
  return file.good() || file.eof();
}

bool ReadTable(const std::string& path, const std::string& prefix, StringTableFile* pTable,
               std::vector<std::string>* pErrors) {
  std::string content;
  if (!ReadFile(path, &content)) {
    pErrors->push_back(path + ": cannot be read");
    return false;
  }
  return ParseStringTable(path, content, prefix, pTable, pErrors);
}

// The table and its translations, each translation checked against it.
bool ReadTables(Options& options, StringTableFile* pTable, std::vector<std::string>* pErrors) {
  const std::string& prefix = options.values["--prefix"];
  const bool bTableRead = ReadTable(options.table, prefix, pTable, pErrors);
  bool bGood = bTableRead;
  for (const std::string& path : options.translations) {
    StringTableFile translation;
    const bool bRead = ReadTable(path, prefix, &translation, pErrors);
    const bool bChecked = bRead && bTableRead && CheckTranslation(*pTable, translation, pErrors);
    bGood = bGood && bChecked;
  }
  return bGood;
}

bool WriteIfChanged(const std::string& path, const std::string& content) {
  std::string old;
  if (ReadFile(path, &old) && old == content) return true;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  file.close();
  if (file) return true;
  std::cerr << path << ": cannot be written\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::cerr << "usage: klemmick_make_string_table --prefix P --enum E --header OUT.h [--data OUT.cpp --data-header H]"
                 " TABLE [--translation FILE]...\n";
    return 2;
  }
  std::vector<std::string> errors;
  StringTableFile table;
  if (!ReadTables(options, &table, &errors)) {
    for (const std::string& error : errors) std::cerr << error << "\n";
    return 1;
  }
  if (!WriteIfChanged(options.values["--header"], IdHeaderText(table, options.values["--enum"]))) return 1;
  if (options.values.count("--data") &&
      !WriteIfChanged(options.values["--data"], TextDataText(table, options.values["--data-header"])))
    return 1;
  return 0;
}
