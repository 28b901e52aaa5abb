/*
 * Gives commands the row numbers of a whole list, and walks chosen rows one at a time with a
 * chance to stop in between.
 */
#include "commands/command_rows.h"

#include <numeric>

namespace pluckor {

std::vector<int> AllRows(const TextureList& list) {
  std::vector<int> numbers(static_cast<std::size_t>(list.RowCount()));
  std::iota(numbers.begin(), numbers.end(), 1);
  return numbers;
}

bool VisitRows(const std::vector<int>& numbers, Messages& messages, const std::function<void(int number)>& visit) {
  const auto total = static_cast<int>(numbers.size());
  for (int done = 0; done < total; ++done) {
    // For 3 rows, Progress is asked at 1 and 2 only, so the first row is always visited.
    if (done > 0 && !messages.Progress(done, total)) return false;
    visit(numbers[static_cast<std::size_t>(done)]);
  }
  return true;
}

}  // namespace pluckor
