#include "texture/file_names.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "archive/file_name_rules.h"

namespace pluckor {
namespace {

std::string MappedStem(const std::string& rowText) {
  std::string stem = rowText;
  std::replace_if(stem.begin(), stem.end(), [](char c) { return !FileNameMayHold(c); }, '_');
  return stem;
}

// The name as this system compares names: two names of the same form are
// one file.
std::string ComparedForm(std::string name) {
  if (FileNamesIgnoreCase()) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  }
  return name;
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
    rowsByStem[ComparedForm(stems.back())].push_back(number);
  }

  names_.resize(stems.size());
  renamed_.assign(stems.size(), false);
  std::unordered_set<std::string> taken;
  taken.reserve(rowsByStem.size());
  std::vector<std::vector<int>*> shared;
  for (auto& [form, rows] : rowsByStem) {
    taken.insert(form);
    if (rows.size() > 1) shared.push_back(&rows);
  }
  for (std::vector<int>* rows : shared) {
    std::stable_sort(rows->begin(), rows->end(), [&](int a, int b) { return RecordBefore(list.Row(a), list.Row(b)); });
    int suffix = 2;
    for (auto row = rows->begin() + 1; row != rows->end(); ++row) {
      std::string& stem = stems[*row - 1];
      std::string candidate;
      do candidate = stem + "~" + std::to_string(suffix++);
      while (!taken.insert(ComparedForm(candidate)).second);
      stem = std::move(candidate);
      renamed_[*row - 1] = true;
    }
  }
  for (std::size_t i = 0; i < stems.size(); ++i) names_[i] = stems[i] + extension;
}

}  // namespace pluckor
