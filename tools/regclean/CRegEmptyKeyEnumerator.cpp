#include "tools/regclean/CRegEmptyKeyEnumerator.h"

#include <string_view>

#include "app/AppLog.h"
#include "app/EnumRegistry.h"
#include "app/RegHelpers.h"
#include "app/System.h"
#include "platform/Text.h"
#include "storage/FSUtil.h"
#include "tools/regclean/CRegValueCounter.h"
#include "tools/regclean/SystemKeys.h"

namespace {

[[nodiscard]] bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

void CRegEmptyKeyEnumerator::EnumerateAll() {
  LogInfo("CRegEmptyKeyEnumerator::EnumerateAll()...");
  LogNotice("  Scanning for empty keys...");
  m_lastValueKey = {platform::kRegKeyNone, {}};
  m_dwKeys = 0;
  m_nFoundBefore = m_nFound;
  TellProgress();
  // Every callback goes on: a walk ends early only at a key it cannot read.
  if (!EnumRegistryRoots(this)) LogWarning("  A key could not be read, the scan for empty keys ended early");
  TellProgress();
  LogNotice("  %d empty registry keys found...", m_nFound);
  LogInfo("CRegEmptyKeyEnumerator::EnumerateAll()");
}

void CRegEmptyKeyEnumerator::TellProgress() {
  if (m_pProgress) m_pProgress->OnKeysExamined(m_dwKeys, 0, static_cast<uint32_t>(m_nFound - m_nFoundBefore));
}

bool CRegEmptyKeyEnumerator::OnKey(const REGENUMITEM& item) {
  CSystem::KeepAwake();
  if (++m_dwKeys % kRegScanProgressStep == 0) TellProgress();
  const std::string path =
      item.strParentPath.empty() ? item.strName : item.strParentPath + '\\' + item.strName;
  if (IsSystemArea(item.hRoot, path) || m_found.Covers(item.hRoot, path) || HoldsValuesBelow(item.hRoot, path))
    return true;
  LogNotice("  [%s] is empty", RegItemToText(item.hRoot, item.strParentPath, item.strName));
  m_entries.push_back({item.hRoot, path});
  m_found.Add(item.hRoot, path);
  ++m_nFound;
  return true;
}

bool CRegEmptyKeyEnumerator::OnValue(const REGENUMITEM& item) {
  CSystem::KeepAwake();
  return true;
}

bool CRegEmptyKeyEnumerator::HoldsValues(platform::RegKey root, const std::string& path, std::string* valueKey) {
  CRegValueCounter counter(true);
  counter.Count(root, path);
  if (valueKey) *valueKey = counter.FirstValueKey().value_or(std::string());
  return counter.ValueCount() != 0;
}

// The walk visits a key before its subkeys, so the keys below one that
// holds a value lead, level by level, to the value its subtree walk found:
// a key above that value holds it too and needs no walk of its own.
// Without this a chain of keys would be walked once per level.
bool CRegEmptyKeyEnumerator::HoldsValuesBelow(platform::RegKey root, const std::string& path) {
  if (m_lastValueKey.hRoot == root && CFSUtil::PathMatch(m_lastValueKey.strPath, path, true)) return true;
  std::string valueKey;
  if (!HoldsValues(root, path, &valueKey)) return false;
  if (!valueKey.empty()) m_lastValueKey = {root, std::move(valueKey)};
  return true;
}

bool CRegEmptyKeyEnumerator::IsSystemArea(platform::RegKey root, const std::string& path) {
  if (root != platform::kHKeyLocalMachine) return false;
  // A plain prefix: every key below an area, and any key whose name merely
  // begins with the same letters, is passed over.
  for (std::string_view area : kSystemKeyAreas)
    if (StartsWithNoCase(path, area)) return true;
  return false;
}
