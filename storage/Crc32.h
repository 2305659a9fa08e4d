#pragma once

#include <cstddef>
#include <cstdint>

// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value and
// final complement all ones), fed in pieces of any size.
class CCrc32 {
 public:
  void Update(const void* data, size_t size);
  uint32_t Value() const { return ~m_dwState; }

 private:
  uint32_t m_dwState = 0xFFFFFFFF;
};
