#pragma once

#include <string>
#include <string_view>

#include "resources/tablegen/StringTableFile.h"

// What the build makes of a string table that was read without faults.

// A header with one enum, enumName, of the table's names and numbers, in
// the order of the file, each with the start of its text.
std::string IdHeaderText(const StringTableFile& table, std::string_view enumName);

// A source file defining kStringTable, the entries of dataHeader
// (resources/StringTableData.h): every number with its text, escapes read,
// in increasing order of number.
std::string TextDataText(const StringTableFile& table, std::string_view dataHeader);
