#include <malloc.h>

#include "archive/aligned_memory.h"

namespace pluckor {

// Windows's C runtime has no aligned_alloc: its aligned blocks need a free
// of their own.
void* AllocateAligned(std::size_t alignment, std::size_t size) { return _aligned_malloc(size, alignment); }

void FreeAligned(void* memory) { _aligned_free(memory); }

}  // namespace pluckor
