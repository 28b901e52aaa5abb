#pragma once

// How the program's allocator keeps memory, one implementation per system.
namespace pluckor::process_memory {

// Gives blocks of a megabyte and more back to the system as soon as they
// are freed. The C library otherwise raises its bar for that after each
// large block freed, so that a command of many rows, which frees large
// lists while others are still held, keeps megabytes it no longer uses.
void ReturnLargeBlocks();

}  // namespace pluckor::process_memory
