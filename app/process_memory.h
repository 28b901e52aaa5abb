#pragma once

// How the program's allocator keeps memory, one implementation per system.
namespace pluckor::process_memory {

// Gives large blocks back to the system as soon as they are freed. The C
// library otherwise raises its bar for that after each large block freed,
// so that a command of many rows, whose threads free large pictures and
// files while others are still held, keeps tens of megabytes it no longer
// uses.
void ReturnLargeBlocks();

}  // namespace pluckor::process_memory
