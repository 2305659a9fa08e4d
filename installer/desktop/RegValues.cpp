/*
 * Converts between the hive's raw value bytes and the UTF-8 texts and numbers the installer works
 * with. Reading opens and closes its own key, while the writers use a key the caller has opened
 * and must close.
 */
#include "installer/desktop/RegValues.h"

#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/Text.h"

using platform::RegKey;
using platform::host::HostRegistry;

bool ReadRegString(HostRegistry& registry, RegKey root, std::string_view key, std::string_view name, std::string* text,
                   uint32_t* type) {
  RegKey handle = platform::kRegKeyNone;
  if (registry.OpenKey(root, key, &handle) != platform::kErrorSuccess) return false;
  uint32_t valueType = 0;
  std::vector<uint8_t> data;
  const uint32_t result = registry.QueryValue(handle, name, &valueType, &data);
  // Closed before the result is looked at, so that a failed query leaves no key open; text and
  // type are set only on success.
  registry.CloseKey(handle);
  if (result != platform::kErrorSuccess || (valueType != platform::kRegSz && valueType != platform::kRegExpandSz))
    return false;
  *text = platform::Utf16BytesToUtf8(data.data(), data.size());
  if (type) *type = valueType;
  return true;
}

uint32_t WriteRegString(HostRegistry& registry, RegKey key, std::string_view name, std::string_view text,
                        uint32_t type) {
  const std::string bytes = platform::Utf8ToUtf16Bytes(text);
  return registry.SetValue(key, name, type, bytes.data(), bytes.size());
}

uint32_t WriteRegDword(HostRegistry& registry, RegKey key, std::string_view name, uint32_t value) {
  // Split by shifts, so the lowest byte comes first on every host: 0x12345678 is stored as 78 56
  // 34 12.
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return registry.SetValue(key, name, platform::kRegDword, bytes, sizeof bytes);
}
