#pragma once

#include <cstddef>

// Zero-filled blocks from the process heap, for sector, cluster and cache
// buffers. Allocate returns nullptr (last error kErrorNotEnoughMemory) when
// the block cannot be had; Free returns false when the release fails.
namespace platform {

class Memory {
 public:
  static void* Allocate(size_t size);
  [[nodiscard]] static bool Free(void* block);
};

}  // namespace platform
