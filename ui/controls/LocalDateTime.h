#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

// Reads a date and time as the device writes them (its short or long date
// picture, optionally followed by its time picture) into a value that
// orders like the moment it names. False when the text is no such date.
[[nodiscard]] bool ParseLocalDateTime(std::string_view text, int64_t* pValue);

// A device picture ("M/d/yy", "h:mm:ss tt") in the notation of Qt's date
// and time fields: the same letters, "AP" for the designator, a single
// "y" as the whole year; letters a field cannot show are left out.
QString QtDateTimeFormat(std::string_view picture);
// The format of a field that holds a date and a time: the device's short
// date picture, ", " and its time picture, as the device writes them.
QString DateTimeFieldFormat();
