#include "tools/regclean/CRegValueCounter.h"

#include "app/EnumRegistry.h"
#include "app/RegHelpers.h"
#include "app/System.h"
#include "platform/ErrorCodes.h"

namespace {

std::string ChildPath(std::string_view parent, std::string_view name) {
  return parent.empty() ? std::string(name) : std::string(parent) + '\\' + std::string(name);
}

// False when the key cannot be opened or its sizes cannot be read.
[[nodiscard]] bool ReadKeyInfo(platform::RegKey root, const std::string& path, platform::RegKeyInfo* info) {
  platform::RegKey hKey;
  if (platform::Registry::OpenKey(root, path, &hKey) != platform::kErrorSuccess) return false;
  const bool bRead = platform::Registry::QueryInfoKey(hKey, info) == platform::kErrorSuccess;
  platform::Registry::CloseKey(hKey);
  return bRead;
}

}  // namespace

CRegValueCounter::CRegValueCounter(bool bStopAtFirstValue) : m_bStopAtFirstValue(bStopAtFirstValue) {}

void CRegValueCounter::Count(platform::RegKey root, std::string_view path) {
  m_reported.clear();
  m_reported[std::string(path)];
  // The walk ends early when the first value stops it, and passes silently
  // over what it cannot read; only a walk that found no value needs to
  // know, and asks below.
  (void)EnumRegistryKey(this, root, path, true);
  if (m_dwValueCount == 0 && SkippedSomething(root)) ++m_dwValueCount;
}

bool CRegValueCounter::OnKey(const REGENUMITEM& item) {
  CSystem::KeepAwake();
  ++m_dwSubKeyCount;
  ++m_reported[item.strParentPath].dwSubKeys;
  // Gives the subkey its own entry, so that it is checked even if nothing is reported below it.
  m_reported[ChildPath(item.strParentPath, item.strName)];
  return true;
}

bool CRegValueCounter::OnValue(const REGENUMITEM& item) {
  CSystem::KeepAwake();
  // Counted before the test for an empty default value, because the registry's own count includes
  // that value too.
  ++m_reported[item.strParentPath].dwValues;
  if (RegIsDefaultValue(item) && RegDataToText(item.dwKind, item.pData, item.dwDataSize).empty()) return true;
  if (!m_firstValueKey) m_firstValueKey = item.strParentPath;
  return CountValue();
}

bool CRegValueCounter::CountValue() {
  ++m_dwValueCount;
  return !m_bStopAtFirstValue;
}

bool CRegValueCounter::SkippedSomething(platform::RegKey root) const {
  for (const auto& [path, reported] : m_reported) {
    platform::RegKeyInfo info;
    if (!ReadKeyInfo(root, path, &info)) return true;
    // If the registry gives 3 values and the walk reported 2, one was passed over and the key
    // cannot pass as empty.
    if (info.dwValues != reported.dwValues || info.dwSubKeys != reported.dwSubKeys) return true;
  }
  return false;
}
