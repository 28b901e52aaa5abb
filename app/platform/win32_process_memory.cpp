#include "app/process_memory.h"

namespace pluckor::process_memory {

// The Windows heap gives large blocks back as they are freed.
void ReturnLargeBlocks() {}

}  // namespace pluckor::process_memory
