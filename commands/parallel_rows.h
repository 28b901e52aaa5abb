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
// threads, handing the indices out in order. The calling thread alone talks
// to `messages`: it reports Progress as rows finish and, when the answer is
// false, hands out no more and waits for the rows under way. A `visit` that
// throws stops the hand-out likewise; once the rows under way are done the
// exception of the lowest index is thrown again here. `visit` must be safe
// to call from several threads at once.
ParallelEnd VisitRowsInParallel(std::size_t count, int workers, Messages& messages,
                                const std::function<void(std::size_t index)>& visit);

}  // namespace pluckor
