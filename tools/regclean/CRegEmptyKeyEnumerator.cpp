#include "tools/regclean/CRegEmptyKeyEnumerator.h"

#include <string_view>

#include "app/AppLog.h"
#include "app/EnumRegistry.h"
#include "app/RegHelpers.h"
#include "app/System.h"
#include "platform/Text.h"
#include "storage/FSUtil.h"
#include "tools/regclean/CRegValueCounter.h"

namespace {

// Areas of HKEY_LOCAL_MACHINE whose empty keys the system relies on. The
// comparison is a plain prefix of characters, so every key below them (and
// any key whose name merely begins with the same letters) is passed over.
constexpr std::string_view kSystemAreas[] = {"TAPI", "Software\\Microsoft", "Comm\\ConMgr\\Providers"};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

void CRegEmptyKeyEnumerator::EnumerateAll() {
  LogInfo("CRegEmptyKeyEnumerator::EnumerateAll()...");
  LogNotice("  Scanning for empty keys...");
  EnumRegistryRoots(this);
  LogNotice("  %d empty registry keys found...", m_nFound);
  LogInfo("CRegEmptyKeyEnumerator::EnumerateAll()");
}

bool CRegEmptyKeyEnumerator::OnKey(const REGENUMITEM& item) {
  CSystem::KeepAwake();
  const std::string path =
      item.strParentPath.empty() ? item.strName : item.strParentPath + '\\' + item.strName;
  if (IsSystemArea(item.hRoot, path) || HoldsValues(item.hRoot, path) || IsBelowFound(item.hRoot, path))
    return true;
  LogNotice("  [%s] is empty", RegItemToText(item.hRoot, item.strParentPath, item.strName));
  m_entries.push_back({item.hRoot, path});
  ++m_nFound;
  return true;
}

bool CRegEmptyKeyEnumerator::OnValue(const REGENUMITEM& item) {
  CSystem::KeepAwake();
  return true;
}

bool CRegEmptyKeyEnumerator::HoldsValues(platform::RegKey root, const std::string& path) {
  CRegValueCounter counter(true);
  counter.Count(root, path);
  return counter.ValueCount() != 0;
}

bool CRegEmptyKeyEnumerator::IsSystemArea(platform::RegKey root, const std::string& path) {
  if (root != platform::kHKeyLocalMachine) return false;
  for (std::string_view area : kSystemAreas)
    if (StartsWithNoCase(path, area)) return true;
  return false;
}

bool CRegEmptyKeyEnumerator::IsBelowFound(platform::RegKey root, const std::string& path) const {
  for (const Entry& entry : m_entries)
    if (entry.hRoot == root && CFSUtil::PathMatch(path, entry.strPath, true)) return true;
  return false;
}
