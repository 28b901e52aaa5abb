#include "app/process_memory.h"

#include <cstdlib>  // defines __GLIBC__ under glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pluckor::process_memory {

void ReturnLargeBlocks() {
#if defined(__GLIBC__)
  // A threshold set for mapping a block of its own stays where it is set:
  // above what one picture or file takes, so that their blocks are reused
  // rather than mapped and unmapped again on every thread.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace pluckor::process_memory
