#pragma once

#include <cstddef>
#include <functional>

#include "commands/messages.h"

namespace pluckor {

// How a parallel visit of rows ended.
struct ParallelEnd {
  bool stopped = false;  // Progress asked to stop before every row was visited
};

// Calls `visit(index)` for each index in [0, count) on up to `workers`
// threads (see ForEachInParallel), telling `messages` the Progress of the
// rows from the calling thread alone; when it answers false, no further row
// is begun. A `visit` that throws stops the rows likewise, and the exception
// of the lowest index is thrown again here. `visit` must be safe to call
// from several threads at once.
ParallelEnd VisitRowsInParallel(std::size_t count, int workers, Messages& messages,
                                const std::function<void(std::size_t index)>& visit);

}  // namespace pluckor
