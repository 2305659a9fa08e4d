#pragma once

#include <cstdint>
#include <string>

#include "platform/Registry.h"

// What a registry walk found. Keys and binary values share kind 3: a key
// only ever reaches OnKey and a value only OnValue.
enum RegItemKind : uint32_t {
  kRegKindOther = 0,
  kRegKindDword = 1,
  kRegKindDwordBigEndian = 2,
  kRegKindKey = 3,
  kRegKindBinary = 3,
  kRegKindResourceList = 4,
  kRegKindString = 5,
  kRegKindExpandString = 6,
  kRegKindMultiString = 7,
};

// One key or value found by a walk. pData points at the value's stored
// bytes (strings in UTF-16LE) and is valid only during the callback; keys
// carry no data. strParentPath is the path below hRoot of the key that
// holds the item, empty at the top of the root.
struct REGENUMITEM {
  platform::RegKey hRoot = platform::kRegKeyNone;
  std::string strName;
  uint32_t dwKind = kRegKindOther;
  const uint8_t* pData = nullptr;
  uint32_t dwDataSize = 0;
  std::string strParentPath;
};

// Receives the items of a registry walk; each returns true to go on,
// false to stop the walk of the key being listed.
class IEnumRegistry {
 public:
  virtual bool OnKey(const REGENUMITEM& item) = 0;
  virtual bool OnValue(const REGENUMITEM& item) = 0;
  virtual ~IEnumRegistry() = default;
};
