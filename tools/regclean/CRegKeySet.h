#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/Registry.h"

// Registry keys by root and path, compared without regard to case, and the
// question the cleanup asks of them: whether a key lies at or below one of
// the set. Each question costs a lookup per level of the key's path, so a
// walk can ask it of every key it meets.
class CRegKeySet {
 public:
  void Add(platform::RegKey root, std::string_view path);
  // Whether root\path is a key of the set or lies below one; with
  // bBelowOnly, only whether it lies below one.
  [[nodiscard]] bool Covers(platform::RegKey root, std::string_view path, bool bBelowOnly = false) const;

 private:
  static std::string Folded(platform::RegKey root, std::string_view path);

  std::unordered_set<std::string> m_keys;
};
