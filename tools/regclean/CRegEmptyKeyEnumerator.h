#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/IEnumRegistry.h"
#include "tools/regclean/CRegKeySet.h"
#include "tools/regclean/IRegScanProgress.h"

// Walks the whole registry and collects the keys that hold no value
// anywhere below them: only the topmost key of an empty subtree, and never
// one of the system areas of HKEY_LOCAL_MACHINE that must stay as they are.
class CRegEmptyKeyEnumerator : public IEnumRegistry {
 public:
  struct Entry {
    platform::RegKey hRoot;
    std::string strPath;  // below the root, without a leading backslash
  };

  CRegEmptyKeyEnumerator() = default;

  // The keys walked and the empty ones found, for a listener; may be null.
  // The walk has no total to tell.
  void SetProgress(IRegScanProgress* pProgress) { m_pProgress = pProgress; }
  // Walks every root; keys found again (a second run) are not added again.
  void EnumerateAll();

  bool OnKey(const REGENUMITEM& item) override;
  bool OnValue(const REGENUMITEM& item) override;

  const std::vector<Entry>& Entries() const { return m_entries; }
  int32_t FoundCount() const { return m_nFound; }

  // Whether the key at root\path holds a value anywhere in its subtree;
  // valueKey, when given, receives the path of the key holding the first
  // value found (empty when none is known).
  static bool HoldsValues(platform::RegKey root, const std::string& path, std::string* valueKey = nullptr);

 private:
  static bool IsSystemArea(platform::RegKey root, const std::string& path);
  bool HoldsValuesBelow(platform::RegKey root, const std::string& path);
  void TellProgress();

  std::vector<Entry> m_entries;
  CRegKeySet m_found;  // the keys of m_entries
  int32_t m_nFound = 0;
  IRegScanProgress* m_pProgress = nullptr;
  // The current run's keys walked, and what earlier runs had found.
  uint32_t m_dwKeys = 0;
  int32_t m_nFoundBefore = 0;
  Entry m_lastValueKey{platform::kRegKeyNone, {}};  // where the last subtree walk found a value
};
