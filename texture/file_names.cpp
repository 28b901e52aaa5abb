#include "texture/file_names.h"

#include <algorithm>
#include <string_view>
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
  const auto count = static_cast<std::size_t>(list.RowCount());
  std::vector<std::string> stems;
  stems.reserve(count);
  // Rows of a name that no other row has, nearly all of them, cost one
  // lookup each; only those that share one are grouped, by that name.
  std::unordered_map<std::string, std::vector<int>> rowsByStem;
  {
    std::unordered_map<std::string_view, int> firstWith;
    firstWith.reserve(count);
    for (int number = 1; number <= static_cast<int>(count); ++number) {
      stems.push_back(MappedStem(list.Row(number).text));
      const auto [first, alone] = firstWith.try_emplace(stems.back(), number);
      if (alone) continue;
      std::vector<int>& rows = rowsByStem[stems.back()];
      if (rows.empty()) rows.push_back(first->second);
      rows.push_back(number);
    }
  }
  renamed_.assign(count, false);
  if (!rowsByStem.empty()) {
    std::unordered_set<std::string> taken(stems.begin(), stems.end());
    for (auto& [stem, rows] : rowsByStem) {
      std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return RecordBefore(list.Row(a), list.Row(b)); });
      int suffix = 2;
      for (auto row = rows.begin() + 1; row != rows.end(); ++row) {
        std::string candidate;
        do candidate = stem + "~" + std::to_string(suffix++);
        while (!taken.insert(candidate).second);
        stems[static_cast<std::size_t>(*row - 1)] = candidate;
        renamed_[static_cast<std::size_t>(*row - 1)] = true;
      }
    }
  }
  for (std::string& stem : stems) stem += extension;
  names_ = std::move(stems);
}

}  // namespace pluckor
