#pragma once

#include <string_view>

#include "app/IEnumRegistry.h"
#include "platform/Registry.h"

// Walks over the device registry. Items are reported in the registry's own
// enumeration order with the root they were found under; key names longer
// than kRegMaxKeyNameChars and value names longer than
// kRegMaxValueNameChars cannot be listed by the device and are skipped.

constexpr size_t kRegMaxKeyNameChars = 260;
constexpr size_t kRegMaxValueNameChars = 256;

// Reported for a key's unnamed value.
constexpr std::string_view kRegNoNameText = "<NO NAME>";

// Whether a walked value is the key's unnamed value, the one the registry
// scanners call "Default" (kRegDefaultValueName in RegHelpers.h).
bool RegIsDefaultValue(const REGENUMITEM& item);

// OnKey for every subkey of root\path; the callback cannot stop it.
// True when done or when the key does not exist, false when its size
// information cannot be read.
[[nodiscard]] bool EnumRegistryKeys(IEnumRegistry* pEnum, platform::RegKey root, std::string_view path);

// OnValue for every value of root\path, then OnKey for every subkey,
// followed when bRecursive by the same walk of that subkey. A callback
// returning false ends the walk of the key being listed and makes it
// return false; a subkey's walk never ends its parent's. True when done or
// when the key cannot be opened; false without a callback object.
[[nodiscard]] bool EnumRegistryKey(IEnumRegistry* pEnum, platform::RegKey root, std::string_view path, bool bRecursive);

// The recursive walk of every root, HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE and HKEY_USERS in this order; false as soon as one
// walk returns false.
[[nodiscard]] bool EnumRegistryRoots(IEnumRegistry* pEnum);
