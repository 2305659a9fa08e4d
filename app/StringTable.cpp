#include "app/StringTable.h"

#include <algorithm>

#include "resources/StringTableData.h"

std::string LoadStringText(uint32_t id) {
  const auto it = std::lower_bound(kStringTable.begin(), kStringTable.end(), id,
                                   [](const StringTableEntry& entry, uint32_t n) { return entry.nNumber < n; });
  return it == kStringTable.end() || it->nNumber != id ? std::string() : std::string(it->pszText);
}
