/*
 * Fetches one string value in a single pass: the key is opened, type and raw bytes are queried,
 * and the UTF-16 bytes become UTF-8.
 */
#include "picker/RegistryText.h"

#include <cstdint>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/Text.h"

namespace {

constexpr size_t kReadBufferBytes = 4096;

}  // namespace

std::string ReadRegistryText(platform::RegKey root, std::string_view subKey, std::string_view name) {
  using platform::Registry;
  platform::RegKey hKey;
  if (Registry::OpenKey(root, subKey, &hKey) != platform::kErrorSuccess) return {};
  uint32_t type = platform::kRegNone;
  std::vector<uint8_t> data;
  const uint32_t error = Registry::QueryValue(hKey, name, &type, &data);
  // Closed before the result is judged, so the rejecting return below cannot leave the key open.
  Registry::CloseKey(hKey);
  const bool bText = type == platform::kRegSz || type == platform::kRegExpandSz;
  if (error != platform::kErrorSuccess || !bText || data.size() > kReadBufferBytes) return {};
  return platform::Utf16BytesToUtf8(data.data(), data.size());
}
