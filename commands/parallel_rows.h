#pragma once

#include <cstddef>
#include <functional>

#include "commands/messages.h"

namespace pluckor {

// How a parallel visit of rows ended.
struct ParallelEnd {
  bool stopped = false;  // Progress asked to stop before every row was visited
};

// Calls `visit(index)` for each index in [0, count) on `workers` threads of
// their own, while the calling thread reports Progress to `messages` as rows
// finish; Cancel there begins no more rows and waits for the ones under way.
// Failures are those of ForEachInParallel.
ParallelEnd VisitRowsInParallel(std::size_t count, int workers, Messages& messages,
                                const std::function<void(std::size_t index)>& visit);

}  // namespace pluckor
