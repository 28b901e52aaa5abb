#pragma once

#include <cstddef>
#include <functional>

namespace pluckor {

// Threads that the commands' per-row work of reading and preparing files
// runs on, and the scan's reading of its texture tables. More than four were
// measured no faster here for the commands, since the file system's lookups
// in one folder stop scaling; an archive's 68 or 79 tables are too few to
// give more threads their share of indices anyway.
inline constexpr int kRowThreads = 4;

// Runs `work(index)` once for every index below `count`, on the calling
// thread and up to `threads - 1` others (none for fewer than a few dozen
// indices, which would not repay the threads), each thread taking the lowest
// index not yet taken. `work` must be safe to call from several threads at
// once for different indices.
//
// After each index it ran, the calling thread calls `between(done)` with how
// many have finished, unless all have; when that returns false no further
// index is begun, and ForEachInParallel returns false once the ones begun
// have finished. When `work` throws, no further index is begun either, and
// the exception of the lowest index that threw is rethrown: the one that a
// loop in index order would have thrown, as every index below it has run.
bool ForEachInParallel(std::size_t count, int threads, const std::function<void(std::size_t index)>& work,
                       const std::function<bool(std::size_t done)>& between = {});

}  // namespace pluckor
