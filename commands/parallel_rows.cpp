#include "commands/parallel_rows.h"

#include <chrono>

#include "archive/parallel_for.h"

namespace pluckor {
namespace {

using namespace std::chrono_literals;

// How often the calling thread looks at the rows finished and reports them.
constexpr auto kReportInterval = 10ms;
// The rows that may begin before the first report, so that a stop asked for
// at once is heard within a few rows.
constexpr std::size_t kFirstLead = 16;

}  // namespace

ParallelEnd VisitRowsInParallel(std::size_t count, int workers, Messages& messages,
                                const std::function<void(std::size_t index)>& visit) {
  const auto total = static_cast<int>(count);
  const bool finished = ForEachInParallel(count, ParallelPlan{workers, kReportInterval, kFirstLead, {}}, visit,
                                          [&](std::size_t done) { return messages.Progress(static_cast<int>(done), total); });
  return {!finished};
}

}  // namespace pluckor
