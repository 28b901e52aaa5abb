/*
 * Matches through fnmatch when the filter holds a wildcard, else through a substring search.
 */
#include "ui/row_filter.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>

namespace pluckor {

bool PassesFilter(const std::string& name, const std::string& filter) {
  // Brackets alone do not make a glob: "a[1]" is searched for literally.
  if (filter.find_first_of("*?") != std::string::npos) return fnmatch(filter.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
  const auto sameLetter = [](char a, char b) {
    // tolower is undefined for a negative char, hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  return std::search(name.begin(), name.end(), filter.begin(), filter.end(), sameLetter) != name.end();
}

}  // namespace pluckor
