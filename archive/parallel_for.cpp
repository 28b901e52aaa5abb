/*
 * Threads draw indices from one shared atomic counter until it reaches the count or a halt flag is
 * raised. The flag is checked before an index is taken, never after, so every index below a
 * failing one still runs. The lowest failure is kept under a mutex and rethrown once the helpers
 * have joined.
 */
#include "archive/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pluckor {
namespace {

// Below this many indices for each thread, starting one costs more than it
// saves.
constexpr std::size_t kIndicesPerThread = 16;

}  // namespace

bool ForEachInParallel(std::size_t count, int threads, const std::function<void(std::size_t index)>& work,
                       const std::function<bool(std::size_t done)>& between) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> finished{0};
  std::atomic<bool> halt{false};
  // Needs no atomic: only the calling thread writes and reads it.
  bool stopped = false;
  std::mutex failureLock;
  std::size_t failedAt = std::numeric_limits<std::size_t>::max();
  std::exception_ptr failure;
  const auto fail = [&](std::size_t index) {
    const std::lock_guard<std::mutex> lock(failureLock);
    if (index < failedAt) {
      failedAt = index;
      failure = std::current_exception();
    }
    halt = true;
  };
  const auto run = [&](bool caller) {
    while (!halt.load(std::memory_order_relaxed)) {
      const std::size_t index = next.fetch_add(1);
      if (index >= count) return;
      try {
        work(index);
      } catch (...) {
        fail(index);
        return;
      }
      const std::size_t done = finished.fetch_add(1) + 1;
      if (!caller || !between || done >= count) continue;
      try {
        if (!between(done)) {
          stopped = true;
          halt = true;
        }
      } catch (...) {
        // Filed under the index just run, so a failure of `work` at a lower index wins over it.
        fail(index);
        return;
      }
    }
  };

  // Clamping `threads` to 1 keeps the unsigned subtraction from wrapping. With 4 threads, 40
  // indices give min(3, 2) = 2 helpers, and 15 give none.
  const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)) - 1,
                                                   count / kIndicesPerThread);
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(wanted);
    for (std::size_t k = 0; k < wanted; ++k) {
      try {
        helpers.emplace_back(run, false);
      } catch (const std::system_error&) {
        break;  // the system gave no more threads: the ones started do the work
      }
    }
    run(true);
  }  // joins the helpers
  if (failure) std::rethrow_exception(failure);
  return !stopped;
}

}  // namespace pluckor
