#include "app/EnumRegistry.h"

#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/Text.h"

using platform::kErrorNoMoreItems;
using platform::kErrorSuccess;
using platform::Registry;
using platform::RegKey;
using platform::RegKeyInfo;

namespace {

constexpr RegKey kWalkRoots[] = {platform::kHKeyClassesRoot, platform::kHKeyCurrentUser,
                                 platform::kHKeyLocalMachine, platform::kHKeyUsers};
constexpr char kPathSeparator = '\\';

uint32_t KindOfValueType(uint32_t type) {
  switch (type) {
    case platform::kRegDword: return kRegKindDword;
    case platform::kRegDwordBigEndian: return kRegKindDwordBigEndian;
    case platform::kRegBinary: return kRegKindBinary;
    case platform::kRegResourceList: return kRegKindResourceList;
    case platform::kRegSz: return kRegKindString;
    case platform::kRegExpandSz: return kRegKindExpandString;
    case platform::kRegMultiSz: return kRegKindMultiString;
    default: return kRegKindOther;
  }
}

std::string ChildPath(std::string_view parentPath, std::string_view name) {
  std::string path(parentPath);
  // No separator after an empty parent: "" and "Software" give "Software", then "Software" and
  // "Apps" give "Software\Apps". Paths below a root therefore never gain a leading backslash here.
  if (!path.empty()) path += kPathSeparator;
  path += name;
  return path;
}

REGENUMITEM KeyItem(RegKey root, std::string_view parentPath, const std::string& name) {
  REGENUMITEM item;
  item.hRoot = root;
  item.strName = name;
  item.dwKind = kRegKindKey;
  item.strParentPath = parentPath;
  return item;
}

// Read before any callback runs, so that a callback deleting a key does not
// shift the indices of the keys after it.
std::vector<std::string> SubKeyNames(RegKey hKey, uint32_t count) {
  std::vector<std::string> names;
  for (uint32_t index = 0; index < count; ++index) {
    std::string name;
    const uint32_t error = Registry::EnumKey(hKey, index, &name);
    if (error == kErrorNoMoreItems) break;
    // One unreadable or overlong name costs only that entry. The limit is in UTF-16 units, so the
    // UTF-8 byte count of the string would be the wrong measure.
    if (error != kErrorSuccess || platform::Utf16Length(name) > kRegMaxKeyNameChars) continue;
    names.push_back(std::move(name));
  }
  return names;
}

// False when the callback stopped.
[[nodiscard]] bool ReportValues(IEnumRegistry* pEnum, RegKey hKey, RegKey root, std::string_view path, uint32_t count) {
  REGENUMITEM item;
  item.hRoot = root;
  item.strParentPath = path;
  std::vector<uint8_t> data;
  for (uint32_t index = 0; index < count; ++index) {
    std::string name;
    uint32_t type;
    const uint32_t error = Registry::EnumValue(hKey, index, &name, &type, &data);
    if (error == kErrorNoMoreItems) break;
    if (error != kErrorSuccess || platform::Utf16Length(name) > kRegMaxValueNameChars) continue;
    item.strName = name.empty() ? std::string(kRegNoNameText) : name;
    item.dwKind = KindOfValueType(type);
    item.pData = data.data();
    item.dwDataSize = static_cast<uint32_t>(data.size());
    if (!pEnum->OnValue(item)) return false;
  }
  return true;
}

// Reports the values of an open key and collects its subkey names; false
// when the callback stopped. A key whose size cannot be read lists nothing.
[[nodiscard]] bool ListOpenKey(IEnumRegistry* pEnum, RegKey hKey, RegKey root, std::string_view path,
                               std::vector<std::string>* subKeys) {
  RegKeyInfo info;
  if (Registry::QueryInfoKey(hKey, &info) != kErrorSuccess) return true;
  if (!ReportValues(pEnum, hKey, root, path, info.dwValues)) return false;
  *subKeys = SubKeyNames(hKey, info.dwSubKeys);
  return true;
}

}  // namespace

bool RegIsDefaultValue(const REGENUMITEM& item) { return item.strName == kRegNoNameText; }

bool EnumRegistryKeys(IEnumRegistry* pEnum, RegKey root, std::string_view path) {
  if (pEnum == nullptr) return false;
  RegKey hKey;
  if (Registry::OpenKey(root, path, &hKey) != kErrorSuccess) return true;
  RegKeyInfo info;
  const bool bHaveInfo = Registry::QueryInfoKey(hKey, &info) == kErrorSuccess;
  std::vector<std::string> subKeys;
  if (bHaveInfo) subKeys = SubKeyNames(hKey, info.dwSubKeys);
  // Closed before the result is tested, so the handle is released on the failure path too.
  Registry::CloseKey(hKey);
  // Unlike EnumRegistryKey, which treats a key without readable counts as empty and returns true.
  if (!bHaveInfo) return false;

  for (const std::string& name : subKeys) pEnum->OnKey(KeyItem(root, path, name));
  return true;
}

bool EnumRegistryKey(IEnumRegistry* pEnum, RegKey root, std::string_view path, bool bRecursive) {
  if (pEnum == nullptr) return false;
  RegKey hKey;
  if (Registry::OpenKey(root, path, &hKey) != kErrorSuccess) return true;
  std::vector<std::string> subKeys;
  const bool bGoOn = ListOpenKey(pEnum, hKey, root, path, &subKeys);
  // Closed before descending, so a deep walk holds one key open at a time.
  Registry::CloseKey(hKey);
  if (!bGoOn) return false;

  for (const std::string& name : subKeys) {
    if (!pEnum->OnKey(KeyItem(root, path, name))) return false;
    // A stop inside the subkey ends only the subkey's own walk.
    if (bRecursive) (void)EnumRegistryKey(pEnum, root, ChildPath(path, name), true);
  }
  return true;
}

// The empty path opens the root itself. Only a stop among a root's own values or direct subkeys
// ends the whole walk, since deeper stops are dropped by the recursion. A null pEnum fails at the
// first root.
bool EnumRegistryRoots(IEnumRegistry* pEnum) {
  for (RegKey root : kWalkRoots) {
    if (!EnumRegistryKey(pEnum, root, "", true)) return false;
  }
  return true;
}
