#include "texture/file_names.h"

#include <algorithm>
#include <string_view>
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
  const auto count = static_cast<std::size_t>(list.RowCount());
  std::vector<std::string> stems;
  stems.reserve(count);
  // The stems as this system compares names, where that is not as they are.
  const bool folded = FileNamesIgnoreCase();
  std::vector<std::string> forms;
  if (folded) forms.reserve(count);
  const auto formOf = [&](std::size_t index) -> std::string_view { return folded ? forms[index] : stems[index]; };
  // Rows of a name that no other row has, nearly all of them, cost one
  // lookup each; only those that share one are grouped, by that name.
  std::unordered_map<std::string, std::vector<int>> rowsByForm;
  {
    std::unordered_map<std::string_view, int> firstWith;
    firstWith.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
      const int number = static_cast<int>(index) + 1;
      stems.push_back(MappedStem(list.Row(number).text));
      if (folded) forms.push_back(ComparedForm(stems.back()));
      const auto [first, alone] = firstWith.try_emplace(formOf(index), number);
      if (alone) continue;
      std::vector<int>& rows = rowsByForm[std::string(formOf(index))];
      if (rows.empty()) rows.push_back(first->second);
      rows.push_back(number);
    }
  }
  renamed_.assign(count, false);
  if (!rowsByForm.empty()) {
    std::unordered_set<std::string> taken;
    taken.reserve(count);
    for (std::size_t index = 0; index < count; ++index) taken.emplace(formOf(index));
    for (auto& [form, rows] : rowsByForm) {
      std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return RecordBefore(list.Row(a), list.Row(b)); });
      int suffix = 2;
      for (auto row = rows.begin() + 1; row != rows.end(); ++row) {
        std::string& stem = stems[static_cast<std::size_t>(*row - 1)];
        std::string candidate;
        do candidate = stem + "~" + std::to_string(suffix++);
        while (!taken.insert(ComparedForm(candidate)).second);
        stem = std::move(candidate);
        renamed_[static_cast<std::size_t>(*row - 1)] = true;
      }
    }
  }
  for (std::string& stem : stems) stem += extension;
  names_ = std::move(stems);
}

}  // namespace pluckor
