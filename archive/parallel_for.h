#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>

namespace pluckor {

// Threads that the commands' per-row work of reading and preparing files
// runs on, and the scan's reading of its texture tables. More than four were
// measured no faster here for the commands, since the file system's lookups
// in one folder stop scaling; an archive's 68 or 79 tables are too few to
// give more threads their share of indices anyway.
inline constexpr int kRowThreads = 4;

// Starts a thread running its argument; throws std::system_error when the
// system gives none. Tests put one here that fails.
using ThreadStarter = std::function<std::jthread(std::function<void()>)>;

// How a parallel run shares its indices out.
struct ParallelPlan {
  int threads = kRowThreads;
  // Zero: the calling thread works as one of `threads`, and calls `between`
  // after each index it ran. Otherwise it runs no index: `threads` others
  // do, and it calls `between` this often while they work.
  std::chrono::milliseconds reportEvery{0};
  // With reportEvery: how many indices may begin before the calling thread
  // first wakes, so that a stop asked for at once is heard within a few of
  // them; zero for no limit.
  std::size_t lead = 0;
  ThreadStarter startThread;  // empty: std::jthread
};

// Runs `work(index)` once for every index below `count`, each thread taking
// the lowest index not yet taken. `work` must be safe to call from several
// threads at once for different indices. With the calling thread working,
// threads of its own start only for a few dozen indices or more, which
// would not repay them otherwise.
//
// The calling thread calls `between(done)` with how many indices have
// finished, unless all have (with reportEvery, only when more have than at
// its last call); when that returns false no further index is begun, and
// ForEachInParallel returns false once the ones begun have finished. When
// `work` throws, no further index is begun either, and the exception of the
// lowest index that threw is rethrown: the one that a loop in index order
// would have thrown, as every index below it has run. When the system
// refuses a thread, no further index is begun, the threads started are
// joined, and FailureError says so.
bool ForEachInParallel(std::size_t count, const ParallelPlan& plan, const std::function<void(std::size_t index)>& work,
                       const std::function<bool(std::size_t done)>& between = {});

// The calling thread works, with up to `threads - 1` others.
inline bool ForEachInParallel(std::size_t count, int threads, const std::function<void(std::size_t index)>& work,
                              const std::function<bool(std::size_t done)>& between = {}) {
  return ForEachInParallel(count, ParallelPlan{threads, {}, 0, {}}, work, between);
}

}  // namespace pluckor
