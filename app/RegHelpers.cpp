#include "app/RegHelpers.h"

#include <algorithm>
#include <vector>

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "app/IEnumRegistry.h"
#include "app/System.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Text.h"

using platform::kErrorSuccess;
using platform::Registry;
using platform::RegKey;

namespace {

constexpr size_t kDwordSize = 4;
constexpr size_t kUtf16UnitSize = 2;
// The device's string buffer: the longest readable string and its NUL.
constexpr size_t kStringBufferBytes = (kRegMaxStringChars + 1) * kUtf16UnitSize;
constexpr char kPathSeparator = '\\';
constexpr std::string_view kUnknownRootText = "...";
constexpr std::string_view kUnknownDataText = "???";

// A missing key and a missing value are kept apart because RegReadDWORD leaves *out alone for the
// first and zeroes it for the second.
enum class ReadResult { kNoKey, kNoValue, kRead };

bool IsStringType(uint32_t type) {
  return type == platform::kRegSz || type == platform::kRegExpandSz || type == platform::kRegMultiSz;
}

// The registry's error becomes the last error.
ReadResult ReadValue(RegKey root, std::string_view subKey, std::string_view name, std::vector<uint8_t>* data,
                     uint32_t* type) {
  RegKey hKey;
  uint32_t error = Registry::OpenKey(root, subKey, &hKey);
  platform::SetLastErrorCode(error);
  if (error != kErrorSuccess) return ReadResult::kNoKey;
  error = Registry::QueryValue(hKey, name, type, data);
  Registry::CloseKey(hKey);
  // Set after CloseKey, so the caller finds the query's error and not one left by closing.
  platform::SetLastErrorCode(error);
  return error == kErrorSuccess ? ReadResult::kRead : ReadResult::kNoValue;
}

// A value of another kind than the reader expects is left unread, with a
// line that says where it is.
[[nodiscard]] bool RefuseType(RegKey root, std::string_view subKey, std::string_view name, uint32_t type,
                              std::string_view expected) {
  LogWarning("  Registry value '%s' of [%s] has type %d, not %s; it is not read...", name,
             RegKeyToText(root, subKey), type, expected);
  platform::SetLastErrorCode(platform::kErrorInvalidData);
  return false;
}

[[nodiscard]] bool WriteValue(RegKey root, std::string_view subKey, std::string_view name, uint32_t type,
                              const void* data, size_t size) {
  RegKey hKey;
  if (Registry::CreateKey(root, subKey, &hKey) != kErrorSuccess) return false;
  // A value that did not reach the device's hive is not written.
  const bool bWritten = Registry::SetValue(hKey, name, type, data, size) == kErrorSuccess &&
                        Registry::FlushKey(hKey) == kErrorSuccess;
  Registry::CloseKey(hKey);
  return bWritten;
}

// Up to four bytes as a number; shorter data fills only the low bytes, as
// a 4-byte buffer that received fewer bytes would hold them.
uint32_t NumberFromBytes(const uint8_t* data, size_t size, bool bBigEndian) {
  const size_t count = std::min(size, kDwordSize);
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    // Bytes 12 34 (hex) give 0x3412 in little-endian order and 0x1234 in big-endian order, where
    // the first of the bytes present is the highest. With size 0 the data is never touched, so a
    // null pointer is allowed then.
    const size_t byteIndex = bBigEndian ? count - 1 - i : i;
    // Widened before the shift, because a byte of 0x80 or more moved up 24 bits would not fit a
    // signed int.
    value |= static_cast<uint32_t>(data[i]) << (8 * byteIndex);
  }
  return value;
}

size_t Utf16UnitsBeforeNul(const std::vector<uint8_t>& data) {
  size_t units = 0;
  // Both bytes of a unit must lie inside the data, so an odd last byte is ignored: 41 00 42 00 43
  // counts 2 units. Both must be zero to end the string, as plain letters have one zero byte
  // themselves.
  while ((units + 1) * kUtf16UnitSize <= data.size() &&
         (data[units * kUtf16UnitSize] != 0 || data[units * kUtf16UnitSize + 1] != 0)) {
    ++units;
  }
  return units;
}

RegKey RootFromText(std::string_view text) {
  for (const RegRootName& root : kRegRootNames) {
    if (text == root.strName || text == root.strShortName) return root.hRoot;
  }
  return platform::kRegKeyNone;
}

}  // namespace

bool RegReadDWORD(uint32_t* out, std::string_view subKey, std::string_view name, RegKey root) {
  std::vector<uint8_t> data;
  uint32_t type = platform::kRegNone;
  const ReadResult result = ReadValue(root, subKey, name, &data, &type);
  if (result == ReadResult::kNoKey) return false;
  *out = 0;
  if (result == ReadResult::kNoValue) return false;
  if (IsStringType(type)) return RefuseType(root, subKey, name, type, "a number");
  // Longer data is refused, not cut to its first four bytes; *out is already 0 here.
  if (data.size() > kDwordSize) {
    platform::SetLastErrorCode(platform::kErrorMoreData);
    return false;
  }
  *out = NumberFromBytes(data.data(), data.size(), false);
  return true;
}

bool RegReadString(std::string* out, std::string_view subKey, std::string_view name, RegKey root) {
  out->clear();
  std::vector<uint8_t> data;
  uint32_t type = platform::kRegNone;
  if (ReadValue(root, subKey, name, &data, &type) != ReadResult::kRead) return false;
  if (!IsStringType(type)) return RefuseType(root, subKey, name, type, "a string");
  // Two limits are needed. The 800-byte buffer holds 399 units and the NUL, but 800 bytes without
  // a NUL also pass the first test; they count 400 units and fail the second.
  if (data.size() > kStringBufferBytes || Utf16UnitsBeforeNul(data) > kRegMaxStringChars) {
    platform::SetLastErrorCode(platform::kErrorMoreData);
    return false;
  }
  *out = platform::Utf16BytesToUtf8(data.data(), data.size());
  return true;
}

bool RegWriteDWORD(uint32_t value, std::string_view subKey, std::string_view name, RegKey root) {
  // Spelled out low byte first, the order in which RegReadDWORD reads them back: 0x01020304 is
  // stored as 04 03 02 01.
  const uint8_t bytes[kDwordSize] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                     static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return WriteValue(root, subKey, name, platform::kRegDword, bytes, sizeof bytes);
}

bool RegWriteString(std::string_view value, std::string_view subKey, std::string_view name, RegKey root) {
  const std::string bytes = platform::Utf8ToUtf16Bytes(value);
  return WriteValue(root, subKey, name, platform::kRegSz, bytes.data(), bytes.size());
}

uint32_t RegDeleteValue(RegKey key, std::string_view name) { return Registry::DeleteValue(key, name); }

uint32_t RegDeleteKey(RegKey key, std::string_view subKey) { return Registry::DeleteKey(key, subKey); }

std::string_view RegRootText(RegKey root) {
  for (const RegRootName& name : kRegRootNames) {
    if (name.hRoot == root) return name.strName;
  }
  return kUnknownRootText;
}

std::string RegKeyToText(RegKey root, std::string_view path) {
  return FormatText("%s\\%s", RegRootText(root), path);
}

std::string RegItemToText(RegKey root, std::string_view parentPath, std::string_view name) {
  // Without this case an item directly below the root would get two backslashes after the root
  // name.
  if (parentPath.empty()) return RegKeyToText(root, name);
  return FormatText("%s\\%s\\%s", RegRootText(root), parentPath, name);
}

// "HKLM\Software\Apps\Name" has rootEnd 4 and last 18, which gives the path "Software\Apps" (13
// characters from 5) and the value name "Name". For "HKLM\Name" both are 4, so the path stays
// empty.
bool RegTextToKey(std::string_view text, RegKey* root, std::string* keyPath, std::string* valueName) {
  *root = platform::kRegKeyNone;
  // The outputs are cleared before text is parsed, so text must not be a view into either string.
  keyPath->clear();
  valueName->clear();
  if (platform::Utf16Length(text) < 2) return false;

  // A leading backslash belongs to the root text, so the search starts at
  // the second character.
  const size_t rootEnd = text.find(kPathSeparator, 1);
  const size_t last = text.rfind(kPathSeparator);
  *root = RootFromText(text.substr(0, rootEnd));
  *valueName = last == std::string_view::npos ? text : text.substr(last + 1);
  // With no separator after the first character the whole text was tried as a root and also serves
  // as the value name: "HKLM" yields the root and the name "HKLM".
  if (rootEnd == std::string_view::npos) return true;
  // "HKLM\Software\" gives the path "Software\" and an empty value name.
  if (text.back() == kPathSeparator) {
    *keyPath = text.substr(rootEnd + 1);
  } else if (last > rootEnd) {
    *keyPath = text.substr(rootEnd + 1, last - rootEnd - 1);
  }
  return true;
}

std::string RegDataToText(uint32_t kind, const uint8_t* data, size_t size) {
  // Null data counts as empty whatever size says, so a number kind then shows "0".
  if (data == nullptr) size = 0;
  switch (kind) {
    case kRegKindDword:
      // Shown as signed: four FF bytes read as -1.
      return FormatText("%d", static_cast<int32_t>(NumberFromBytes(data, size, false)));
    case kRegKindDwordBigEndian:
      return FormatText("%d", static_cast<int32_t>(NumberFromBytes(data, size, true)));
    // Shares the number 3 with kRegKindKey, so a separate case for keys would be a duplicate label
    // and would not compile.
    case kRegKindBinary:
    case kRegKindResourceList:
      return CSystem::BytesToHexText(data, size);
    case kRegKindString:
    case kRegKindExpandString:
    case kRegKindMultiString:
      return platform::Utf16BytesToUtf8(data, size);
    default:
      return std::string(kUnknownDataText);
  }
}
