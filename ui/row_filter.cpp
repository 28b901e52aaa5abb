/*
 * Decides whether a row's name passes the filter text, as a glob or as a substring.
 */
#include "ui/row_filter.h"

#include <algorithm>
#include <cctype>

#include "commands/name_pattern.h"

namespace pluckor {

bool PassesFilter(const std::string& name, const std::string& filter) {
  if (filter.find_first_of("*?") != std::string::npos) return MatchesPattern(filter, name, true);
  const auto sameLetter = [](char a, char b) {
    // std::tolower is undefined for negative values, which a plain char above 127 can have.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  return std::search(name.begin(), name.end(), filter.begin(), filter.end(), sameLetter) != name.end();
}

}  // namespace pluckor
