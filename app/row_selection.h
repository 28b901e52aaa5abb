#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "archive/texture_list.h"

namespace pluckor {

// A row selector that picks no row, or names a row that does not exist.
class SelectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The numbers of the rows that the selectors name, each once, in list order:
// a 1-based row number ("7"), a range of numbers ("3-9"), or a shell glob
// over the row texts ("12_*", "3_face"). Row texts always hold "_" and
// numbers never do, so the forms cannot be confused. Every selector has to
// pick at least one row; otherwise SelectionError says which one did not.
std::vector<int> SelectRows(const TextureList& list, const std::vector<std::string>& selectors);

}  // namespace pluckor
