#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The device registry. Keys are opened by handle; the four roots are
// predefined handles. Every operation returns an error number from
// ErrorCodes.h (kErrorSuccess on success) and does not touch the last error.
// Names compare without regard to case; enumeration order is stable (keys
// and values sorted by name without regard to case).
namespace platform {

using RegKey = uint32_t;

constexpr RegKey kRegKeyNone = 0;
constexpr RegKey kHKeyClassesRoot = 0x80000000;
constexpr RegKey kHKeyCurrentUser = 0x80000001;
constexpr RegKey kHKeyLocalMachine = 0x80000002;
constexpr RegKey kHKeyUsers = 0x80000003;

// Value types; the numbers are the device's.
enum RegType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegDwordBigEndian = 5,
  kRegLink = 6,
  kRegMultiSz = 7,
  kRegResourceList = 8,
};

struct RegKeyInfo {
  uint32_t dwSubKeys = 0;
  uint32_t dwMaxSubKeyLen = 0;    // in characters
  uint32_t dwValues = 0;
  uint32_t dwMaxValueNameLen = 0; // in characters
  uint32_t dwMaxValueLen = 0;     // in bytes
};

// A key with everything below it, or one of its values, named below a
// root handle.
struct RegExportItem {
  RegKey root = kRegKeyNone;
  std::string subKey;
  bool bValue = false;
  std::string valueName;  // "" is the default value
};

class Registry {
 public:
  // subKey is a backslash-separated path below key; empty opens key again.
  [[nodiscard]] static uint32_t OpenKey(RegKey key, std::string_view subKey, RegKey* result);
  // Opens or creates every missing key on the path; created tells which.
  // kErrorInvalidParameter for a name that cannot be stored, or a key that
  // would lie more than 512 levels below its root.
  [[nodiscard]] static uint32_t CreateKey(RegKey key, std::string_view subKey, RegKey* result, bool* created = nullptr);
  static uint32_t CloseKey(RegKey key);

  // name "" is the key's default value. Data are the stored bytes as they
  // are: strings are UTF-16LE with their terminating NUL.
  [[nodiscard]] static uint32_t QueryValue(RegKey key, std::string_view name, uint32_t* type,
                                           std::vector<uint8_t>* data);
  [[nodiscard]] static uint32_t SetValue(RegKey key, std::string_view name, uint32_t type, const void* data,
                                         size_t size);
  [[nodiscard]] static uint32_t DeleteValue(RegKey key, std::string_view name);
  // Deletes subKey of key with everything below it.
  [[nodiscard]] static uint32_t DeleteKey(RegKey key, std::string_view subKey);

  // index counts from 0; past the end kErrorNoMoreItems.
  [[nodiscard]] static uint32_t EnumKey(RegKey key, uint32_t index, std::string* name);
  [[nodiscard]] static uint32_t EnumValue(RegKey key, uint32_t index, std::string* name, uint32_t* type,
                                          std::vector<uint8_t>* data);
  [[nodiscard]] static uint32_t QueryInfoKey(RegKey key, RegKeyInfo* info);

  // Writes the hive that holds key to the device, atomically.
  [[nodiscard]] static uint32_t FlushKey(RegKey key);

  // The .reg text ("Windows Registry Editor Version 5.00") of the items as
  // they are now: each key with its values and every key below it, each
  // value in its key's section. Importing it puts them back byte for byte.
  // Items that no longer exist are left out; kErrorInvalidHandle when an
  // item's root is not a predefined root.
  [[nodiscard]] static uint32_t ExportText(const std::vector<RegExportItem>& items, std::string* text);
};

}  // namespace platform
