#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Registry.h"

// Small helpers over the device registry: reading and writing single
// values, and the texts that name keys in lists, reports and the log.

// The value the registry scanners call "Default" is a key's unnamed value,
// written "@" in .reg files; read it under this name.
constexpr std::string_view kRegDefaultValueName = "";

// The two readers set the last error: the registry's error number when the
// key or value is missing, kErrorInvalidData (after a warning line in the
// log) for a value of the wrong type, so that a caller can tell a missing
// value from one it must not trust.

// Reads a 32-bit value from up to four stored bytes of any non-string type
// (binary data included). A key that cannot be opened leaves *out
// unchanged; a value that cannot be read, or holds a string, sets it to 0.
bool RegReadDWORD(uint32_t* out, std::string_view subKey, std::string_view name, platform::RegKey root);
// Reads a string value (REG_SZ, REG_EXPAND_SZ or the first string of a
// REG_MULTI_SZ) of at most kRegMaxStringChars UTF-16 units (the device's
// buffer holds one more for the NUL); *out is empty on any failure.
bool RegReadString(std::string* out, std::string_view subKey, std::string_view name, platform::RegKey root);

// Create the key when missing, set the value and flush the hive, so the
// value is on the device when they return true.
[[nodiscard]] bool RegWriteDWORD(uint32_t value, std::string_view subKey, std::string_view name, platform::RegKey root);
[[nodiscard]] bool RegWriteString(std::string_view value, std::string_view subKey, std::string_view name,
                                  platform::RegKey root);

// Delete a value of, or a subkey below, an open key; the registry's error
// number (kErrorSuccess on success).
[[nodiscard]] uint32_t RegDeleteValue(platform::RegKey key, std::string_view name);
[[nodiscard]] uint32_t RegDeleteKey(platform::RegKey key, std::string_view subKey);

constexpr size_t kRegMaxStringChars = 399;

struct RegRootName {
  platform::RegKey hRoot;
  std::string_view strName;
  std::string_view strShortName;
};

// In the order a text's root is matched against them.
inline constexpr RegRootName kRegRootNames[] = {
    {platform::kHKeyLocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {platform::kHKeyCurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {platform::kHKeyClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {platform::kHKeyUsers, "HKEY_USERS", "HKU"},
};

// The long name of a root; "..." for any other handle.
std::string_view RegRootText(platform::RegKey root);

// "HKEY_LOCAL_MACHINE\Software\Apps"
std::string RegKeyToText(platform::RegKey root, std::string_view path);
// An item found by a walk: root, parent path (when not empty) and name.
std::string RegItemToText(platform::RegKey root, std::string_view parentPath, std::string_view name);

// Splits "ROOT\key\path\value" into its parts. The root is matched exactly
// (long or short name) and is kRegKeyNone when it matches none; a text
// ending with a backslash names a key and keeps that backslash in the path.
// False (and everything cleared) only for texts of fewer than two
// characters.
[[nodiscard]] bool RegTextToKey(std::string_view text, platform::RegKey* root, std::string* keyPath,
                                std::string* valueName);

// A value's data as shown in lists and reports, by its walk kind.
std::string RegDataToText(uint32_t kind, const uint8_t* data, size_t size);
