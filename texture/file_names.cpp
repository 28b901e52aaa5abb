#include "texture/file_names.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace pluckor {
namespace {

std::string MappedStem(const std::string& rowText) {
  std::string stem = rowText;
  std::replace_if(stem.begin(), stem.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
  return stem;
}

// Whether `a`'s record comes before `b`'s: by Offset, then by the other
// values, so that rows that share a name and an Offset are told apart too.
// Rows alike in every value are interchangeable, so the list order cannot
// matter for them.
bool RecordBefore(const TextureRow& a, const TextureRow& b) {
  const auto key = [](const TextureRow& row) {
    return std::tie(row.offset, row.filesize, row.width, row.height, row.clutOffset, row.colors);
  };
  return key(a) < key(b);
}

}  // namespace

RowFileNames::RowFileNames(const TextureList& list, const std::string& extension) {
  const int count = list.RowCount();
  std::vector<std::string> stems;
  stems.reserve(static_cast<std::size_t>(count));
  std::unordered_map<std::string, std::vector<int>> rowsByStem;
  for (int number = 1; number <= count; ++number) {
    stems.push_back(MappedStem(list.Row(number).text));
    rowsByStem[stems.back()].push_back(number);
  }

  names_.resize(stems.size());
  renamed_.assign(stems.size(), false);
  std::unordered_set<std::string> taken(stems.begin(), stems.end());
  std::vector<std::vector<int>*> shared;
  for (auto& [stem, rows] : rowsByStem) {
    if (rows.size() > 1) shared.push_back(&rows);
  }
  for (std::vector<int>* rows : shared) {
    std::stable_sort(rows->begin(), rows->end(), [&](int a, int b) { return RecordBefore(list.Row(a), list.Row(b)); });
    const std::string& stem = stems[rows->front() - 1];
    int suffix = 2;
    for (auto row = rows->begin() + 1; row != rows->end(); ++row) {
      std::string candidate;
      do candidate = stem + "~" + std::to_string(suffix++);
      while (!taken.insert(candidate).second);
      stems[*row - 1] = candidate;
      renamed_[*row - 1] = true;
    }
  }
  for (std::size_t i = 0; i < stems.size(); ++i) names_[i] = stems[i] + extension;
}

}  // namespace pluckor
