#include "app/process_memory.h"

#include <cstdlib>  // defines __GLIBC__ under glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pluckor::process_memory {

void ReturnLargeBlocks() {
#if defined(__GLIBC__)
  // Setting glibc's threshold for mapping a block of its own, at its
  // default of 128 KiB, keeps it there.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace pluckor::process_memory
