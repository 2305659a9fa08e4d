#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

// One bit per cluster number, with word-wise searches for the next and the
// previous set bit: the free-chain search skips whole runs of used or free
// clusters 64 at a time instead of reading entry after entry.
class CClusterBitmap {
 public:
  // Bits 0 .. dwBits - 1, all clear.
  void Reset(uint32_t dwBits) {
    m_dwBits = dwBits;
    m_words.assign(dwBits / kWordBits + 1, 0);
  }
  void Release() {
    m_dwBits = 0;
    m_words.clear();
    m_words.shrink_to_fit();
  }
  [[nodiscard]] bool Empty() const { return m_words.empty(); }
  uint32_t Size() const { return m_dwBits; }

  bool Test(uint32_t n) const { return n < m_dwBits && ((m_words[n / kWordBits] >> (n % kWordBits)) & 1); }
  void Set(uint32_t n) {
    if (n < m_dwBits) m_words[n / kWordBits] |= uint64_t{1} << (n % kWordBits);
  }
  void Clear(uint32_t n) {
    if (n < m_dwBits) m_words[n / kWordBits] &= ~(uint64_t{1} << (n % kWordBits));
  }

  // The first set (or clear) bit in [n, end), or end. Bits past Size()
  // read as clear.
  uint32_t NextSet(uint32_t n, uint32_t end) const { return Next(n, end, 0); }
  uint32_t NextClear(uint32_t n, uint32_t end) const {
    const uint32_t found = Next(n, end, ~uint64_t{0});
    return found < m_dwBits || n >= end ? found : std::max(n, m_dwBits);
  }
  // The last set (or clear) bit in [begin, n], or kNone.
  uint32_t PrevSet(uint32_t n, uint32_t begin) const { return Prev(n, begin, 0); }
  uint32_t PrevClear(uint32_t n, uint32_t begin) const {
    if (n >= m_dwBits && n >= begin) return n;
    return Prev(n, begin, ~uint64_t{0});
  }

  // Set bits in [begin, end).
  uint32_t Count(uint32_t begin, uint32_t end) const {
    uint32_t count = 0;
    for (uint32_t n = NextSet(begin, end); n < end; n = NextSet(n + 1, end)) ++count;
    return count;
  }

  static constexpr uint32_t kNone = 0xFFFFFFFF;

 private:
  static constexpr uint32_t kWordBits = 64;

  // Searches over the words XOR-ed with flip: 0 finds set bits, all ones clear bits.
  uint32_t Next(uint32_t n, uint32_t end, uint64_t flip) const {
    const uint32_t limit = std::min(end, m_dwBits);
    while (n < limit) {
      const uint64_t word = (m_words[n / kWordBits] ^ flip) >> (n % kWordBits);
      if (word) {
        const uint32_t found = n + static_cast<uint32_t>(std::countr_zero(word));
        return found < limit ? found : end;
      }
      n = (n / kWordBits + 1) * kWordBits;
    }
    return end;
  }
  uint32_t Prev(uint32_t n, uint32_t begin, uint64_t flip) const {
    if (m_dwBits == 0 || begin > n) return kNone;
    if (n >= m_dwBits) n = m_dwBits - 1;
    for (;;) {
      const uint64_t word = (m_words[n / kWordBits] ^ flip) << (kWordBits - 1 - n % kWordBits);
      if (word) {
        const uint32_t found = n - static_cast<uint32_t>(std::countl_zero(word));
        return found >= begin ? found : kNone;
      }
      const uint32_t wordStart = n / kWordBits * kWordBits;
      if (wordStart <= begin) return kNone;
      n = wordStart - 1;
    }
  }

  uint32_t m_dwBits = 0;
  std::vector<uint64_t> m_words;
};
