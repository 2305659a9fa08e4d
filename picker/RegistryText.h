#pragma once

#include <string>
#include <string_view>

#include "platform/Registry.h"

// A string value of an existing key; empty when the key or the value is
// missing, is not a string or does not fit the 4096-byte read buffer.
std::string ReadRegistryText(platform::RegKey root, std::string_view subKey, std::string_view name);
