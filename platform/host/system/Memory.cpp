/*
 * Hands out zeroed heap blocks, at least one byte long even for size 0, and sets
 * kErrorNotEnoughMemory when an allocation fails.
 */
#include "platform/Memory.h"

#include <cstdlib>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"

namespace platform {

void* Memory::Allocate(size_t size) {
  void* block = TestHooks::ShouldFailAllocation() ? nullptr : std::calloc(1, size ? size : 1);
  if (!block) SetLastErrorCode(kErrorNotEnoughMemory);
  return block;
}

bool Memory::Free(void* block) {
  std::free(block);
  return true;
}

}  // namespace platform
