/*
 * Keeps items in a vector, with a map from case-folded path to vector position. Add and Merge both
 * insert through AddMatch, which joins repeats. Positions hold only while items are neither
 * removed nor reordered; Clear empties both containers together.
 */
#include "tools/cleanup/CollectResultList.h"

#include "platform/Text.h"

namespace {

constexpr std::string_view kMatchSeparator = ", ";
constexpr std::string_view kReasonSeparator = ":";

}  // namespace

void CCollectResultList::Add(bool bFolder, std::string_view path, uint64_t qwSize, std::string_view setName,
                             std::string_view reason) {
  std::string match(setName);
  match += kReasonSeparator;
  match += reason;
  AddMatch(bFolder, path, qwSize, match);
}

void CCollectResultList::Merge(const CCollectResultList& other) {
  for (const CollectResult& item : other.m_items)
    AddMatch(item.bFolder, item.strPath, item.qwSize, item.strMatchingRules);
}

void CCollectResultList::Clear() {
  m_items.clear();
  m_index.clear();
}

size_t CCollectResultList::IndexOf(std::string_view path) const {
  const auto it = m_index.find(platform::FoldCase(path));
  return it == m_index.end() ? kNone : it->second;
}

void CCollectResultList::AddMatch(bool bFolder, std::string_view path, uint64_t qwSize, std::string_view match) {
  // The size is taken before the push below: with 2 items, a new path maps to 2, its coming place.
  const auto [it, bNew] = m_index.try_emplace(platform::FoldCase(path), m_items.size());
  if (!bNew) {
    // A repeat keeps the first spelling, kind and size; "A:x" then "B:y" gives "A:x, B:y".
    std::string& rules = m_items[it->second].strMatchingRules;
    rules += kMatchSeparator;
    rules += match;
    return;
  }
  CollectResult item;
  item.bFolder = bFolder;
  item.strPath = path;
  item.strMatchingRules = match;
  item.qwSize = qwSize;
  m_items.push_back(std::move(item));
}
