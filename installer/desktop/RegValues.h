#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Registry.h"
#include "platform/host/registry/HostRegistry.h"

// String and number values of a hive as the desktop programs use them:
// texts in UTF-8 here, UTF-16LE with their NUL in the hive.

// Reads a REG_SZ or REG_EXPAND_SZ value whole, up to its first NUL. False
// when the key or the value is missing or holds another type.
[[nodiscard]] bool ReadRegString(platform::host::HostRegistry& registry, platform::RegKey root, std::string_view key,
                                 std::string_view name, std::string* text, uint32_t* type = nullptr);

// Set one value of an open key; the registry's error number.
uint32_t WriteRegString(platform::host::HostRegistry& registry, platform::RegKey key, std::string_view name,
                        std::string_view text, uint32_t type = platform::kRegSz);
uint32_t WriteRegDword(platform::host::HostRegistry& registry, platform::RegKey key, std::string_view name,
                       uint32_t value);
