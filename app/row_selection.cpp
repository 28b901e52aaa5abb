/*
 * Resolves row selectors against a texture list into sorted row numbers. SelectRows hands each
 * selector to RowsOf, which tries it as a number or range first and matches it as a glob over the
 * row texts only when ParseRange declines it. The first selector that fails throws, and the rows
 * gathered until then are dropped.
 */
#include "app/row_selection.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "commands/name_pattern.h"

namespace pluckor {
namespace {

struct NumberRange {
  int first;
  int last;
};

std::optional<int> ParseNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Requires the whole text to be digits: "7x" stops short of the end, and from_chars would accept
  // the minus of "-3". An overflowing number still ends after its last digit, so it passes on to
  // the range check below.
  if (text.empty() || end != text.data() + text.size() || text.front() == '-') return std::nullopt;
  // A number too large for any list is still a number: past the last row.
  if (error == std::errc::result_out_of_range) return std::numeric_limits<int>::max();
  if (error != std::errc()) return std::nullopt;
  return value;
}

// "7" or "3-9"; anything else is a glob.
std::optional<NumberRange> ParseRange(const std::string& selector) {
  const std::size_t dash = selector.find('-');
  if (dash == std::string::npos) {
    const std::optional<int> number = ParseNumber(selector);
    if (!number) return std::nullopt;
    return NumberRange{*number, *number};
  }
  // Splits at the first dash only: "3-9-12" leaves "9-12" as the last number, which does not
  // parse, so the selector becomes a glob.
  const std::optional<int> first = ParseNumber(std::string_view(selector).substr(0, dash));
  const std::optional<int> last = ParseNumber(std::string_view(selector).substr(dash + 1));
  if (!first || !last) return std::nullopt;
  return NumberRange{*first, *last};
}

std::vector<int> RowsOf(const TextureList& list, const std::string& selector) {
  std::vector<int> rows;
  if (const std::optional<NumberRange> range = ParseRange(selector)) {
    // Rejects "0", "9-3" and ranges running past the end instead of clipping them.
    if (range->first < 1 || range->first > range->last || range->last > list.RowCount()) {
      throw SelectionError("row " + selector + " does not exist: the list has rows 1 to " +
                           std::to_string(list.RowCount()));
    }
    for (int number = range->first; number <= range->last; ++number) rows.push_back(number);
    return rows;
  }
  for (int number = 1; number <= list.RowCount(); ++number) {
    if (MatchesPattern(selector, list.Row(number).text)) rows.push_back(number);
  }
  if (rows.empty()) throw SelectionError("no row's name matches \"" + selector + "\"");
  return rows;
}

}  // namespace

std::vector<int> SelectRows(const TextureList& list, const std::vector<std::string>& selectors) {
  std::vector<int> chosen;
  for (const std::string& selector : selectors) {
    const std::vector<int> rows = RowsOf(list, selector);
    chosen.insert(chosen.end(), rows.begin(), rows.end());
  }
  // std::unique drops only neighbouring duplicates, hence the sort: "5" and "3-6" gather 5, 3, 4,
  // 5, 6 and leave 3, 4, 5, 6.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

}  // namespace pluckor
