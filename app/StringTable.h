#pragma once

#include <cstdint>
#include <string>

// The numbers of the texts by name, made from resources/strings/klemmick.txt.
#include "resources/StringIds.h"

// User-visible texts by number, from the program's string table.
// An unknown number gives the empty text.
std::string LoadStringText(uint32_t id);
