#include "commands/command_rows.h"

#include <filesystem>
#include <system_error>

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
    if (done > 0 && !messages.Progress(done, total)) return false;
    visit(numbers[static_cast<std::size_t>(done)]);
  }
  return true;
}

std::string CountOf(std::size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string WorkingFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string("the working folder") : folder.string();
}

std::string RenamedRowsLine(const TextureList& list, const RowFileNames& files, const std::vector<int>& numbers) {
  std::string renamed;
  for (const int number : numbers) {
    if (!files.Renamed(number)) continue;
    renamed += (renamed.empty() ? "" : ", ") + list.Row(number).text + " → " + files.For(number);
  }
  if (renamed.empty()) return {};
  return "These rows share their name with another row, so their files are numbered: " + renamed;
}

}  // namespace pluckor
