#pragma once

#include <cstdint>
#include <string_view>

// Reads a date and time as the device writes them (its short or long date
// picture, optionally followed by its time picture) into a value that
// orders like the moment it names. False when the text is no such date.
bool ParseLocalDateTime(std::string_view text, int64_t* pValue);
