#include "tools/regclean/CRegKeySet.h"

#include "platform/Text.h"

namespace {

constexpr char kSeparator = '\\';

}  // namespace

std::string CRegKeySet::Folded(platform::RegKey root, std::string_view path) {
  return std::to_string(root) + '\0' + platform::FoldCase(path);
}

void CRegKeySet::Add(platform::RegKey root, std::string_view path) { m_keys.insert(Folded(root, path)); }

// The path is folded once: folding goes character by character and keeps
// every separator, so the folded path's prefixes are its prefixes folded.
bool CRegKeySet::Covers(platform::RegKey root, std::string_view path, bool bBelowOnly) const {
  if (m_keys.empty()) return false;
  std::string key = Folded(root, path);
  if (!bBelowOnly && m_keys.count(key) != 0) return true;
  const size_t pathStart = key.find('\0') + 1;
  for (size_t end = key.rfind(kSeparator); end != std::string::npos && end > pathStart;
       end = key.rfind(kSeparator, end - 1)) {
    key.resize(end);
    if (m_keys.count(key) != 0) return true;
  }
  return false;
}
