#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One file or folder that rule sets collected.
struct CollectResult {
  bool bFolder = false;
  std::string strPath;
  // For each rule set that collected the item: the set's name, ":" and the
  // reason, joined by ", ".
  std::string strMatchingRules;
  int32_t nRow = -1;  // the page's list row
  uint64_t qwSize = 0;  // as the walk that collected it found it
};

// The items of a cleanup in the order they were first collected; an item
// that several rule sets collect is listed once, with all their reasons.
// Paths compare without regard to case.
class CCollectResultList {
 public:
  // Adds "set:reason" to the item of the path, adding the item when new.
  void Add(bool bFolder, std::string_view path, uint64_t qwSize, std::string_view setName, std::string_view reason);
  // Adds every item of another list with its matching rules.
  void Merge(const CCollectResultList& other);
  void Clear();

  static constexpr size_t kNone = static_cast<size_t>(-1);
  // The place in Items() of the item of a path, compared without regard
  // to case; kNone when there is none.
  size_t IndexOf(std::string_view path) const;

  const std::vector<CollectResult>& Items() const { return m_items; }
  std::vector<CollectResult>& Items() { return m_items; }
  size_t Size() const { return m_items.size(); }

 private:
  void AddMatch(bool bFolder, std::string_view path, uint64_t qwSize, std::string_view match);

  std::vector<CollectResult> m_items;
  std::unordered_map<std::string, size_t> m_index;  // folded path -> item
};
