/*
 * Picks the rows a command works on and walks them one by one, with a chance to stop between two
 * rows.
 */
#include "commands/command_rows.h"

namespace pluckor {

std::vector<int> SelectedRows(const TextureList& list) {
  std::vector<int> numbers;
  for (int number = 1; number <= list.RowCount(); ++number) {
    if (list.IsSelected(number)) numbers.push_back(number);
  }
  return numbers;
}

bool VisitRows(const std::vector<int>& numbers, Messages& messages, const std::function<void(int number)>& visit) {
  const auto total = static_cast<int>(numbers.size());
  for (int done = 0; done < total; ++done) {
    // Progress is not asked before the first row, so a single row is visited without a report and
    // cannot be stopped.
    if (done > 0 && !messages.Progress(done, total)) return false;
    visit(numbers[static_cast<std::size_t>(done)]);
  }
  return true;
}

}  // namespace pluckor
