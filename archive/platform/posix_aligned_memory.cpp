/*
 * Rounds the size up to a multiple of the alignment, as aligned_alloc wants: 100 bytes at 64
 * become 128.
 */
#include <cstdlib>

#include "archive/aligned_memory.h"

namespace pluckor {

void* AllocateAligned(std::size_t alignment, std::size_t size) {
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void FreeAligned(void* memory) { std::free(memory); }

}  // namespace pluckor
