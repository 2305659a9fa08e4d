#include "tools/regclean/CRegKeySet.h"

#include "platform/Text.h"

namespace {

constexpr char kSeparator = '\\';

}  // namespace

std::string CRegKeySet::Folded(platform::RegKey root, std::string_view path) {
  return std::to_string(root) + '\0' + platform::FoldCase(path);
}

void CRegKeySet::Add(platform::RegKey root, std::string_view path) { m_keys.insert(Folded(root, path)); }

bool CRegKeySet::Covers(platform::RegKey root, std::string_view path, bool bBelowOnly) const {
  if (m_keys.empty()) return false;
  if (!bBelowOnly && m_keys.count(Folded(root, path)) != 0) return true;
  for (size_t end = path.rfind(kSeparator); end != std::string_view::npos && end > 0;
       end = path.rfind(kSeparator, end - 1)) {
    if (m_keys.count(Folded(root, path.substr(0, end))) != 0) return true;
  }
  return false;
}
