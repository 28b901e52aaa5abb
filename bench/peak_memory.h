#pragma once

#include <cstdint>
#include <string>

namespace pluckor::bench {

// This process's peak resident memory so far in bytes (VmHWM).
std::int64_t OwnPeakMemory();

// Runs this program again as `pluckor-bench --commands-once archiveName` in
// the working folder and gives the peak resident memory that the child
// prints when it is done, so that the figure holds the commands' own memory
// and none of the benchmark's.
std::int64_t PeakMemoryOfSession(const std::string& archiveName);

}  // namespace pluckor::bench
