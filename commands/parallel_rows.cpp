#include "commands/parallel_rows.h"

#include "archive/parallel_for.h"

namespace pluckor {

ParallelEnd VisitRowsInParallel(std::size_t count, int workers, Messages& messages,
                                const std::function<void(std::size_t index)>& visit) {
  const bool finished = ForEachInParallel(count, workers, visit, [&](std::size_t done) {
    return messages.Progress(static_cast<int>(done), static_cast<int>(count));
  });
  return {!finished};
}

}  // namespace pluckor
