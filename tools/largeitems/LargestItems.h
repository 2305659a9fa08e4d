#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// The rule both large-item finders keep their lists by. Below the limit an
// item is appended; at the limit it replaces the first of the smallest
// kept items, but only when it is strictly larger, so of two equal items
// the one met first stays. Size is a callable giving an item's size.
template <typename Item, typename Size>
void KeepIfLarge(std::vector<Item>* pItems, size_t nLimit, Item item, Size size) {
  if (pItems->size() < nLimit) {
    pItems->push_back(std::move(item));
    return;
  }
  if (pItems->empty()) return;
  size_t nSmallest = 0;
  for (size_t i = 1; i < pItems->size(); ++i)
    if (size((*pItems)[i]) < size((*pItems)[nSmallest])) nSmallest = i;
  if (size((*pItems)[nSmallest]) < size(item)) (*pItems)[nSmallest] = std::move(item);
}

// Largest first, by exchanging every pair out of order (the kept lists are
// short, and equal sizes end up in the order this exchange gives them).
template <typename Item, typename Size>
void SortLargestFirst(std::vector<Item>* pItems, Size size) {
  for (size_t i = 0; i + 1 < pItems->size(); ++i)
    for (size_t j = i + 1; j < pItems->size(); ++j)
      if (size((*pItems)[i]) < size((*pItems)[j])) std::swap((*pItems)[i], (*pItems)[j]);
}
