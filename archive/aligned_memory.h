#pragma once

#include <cstddef>

namespace pluckor {

// `size` bytes at an address that is a multiple of `alignment` (a power of
// two), or nullptr; freed only by FreeAligned.
void* AllocateAligned(std::size_t alignment, std::size_t size);
void FreeAligned(void* memory);

}  // namespace pluckor
