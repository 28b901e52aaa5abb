#pragma once

#include <string>
#include <vector>

#include "archive/texture_list.h"

namespace pluckor {

// The file that belongs to each row of a list, for one extension (".bmp",
// ".png"): the row's text with "_" for each character that a file name
// cannot hold on this system ("/" and "\" everywhere, so a name taken from
// an archive never points outside the working folder; on Windows also
// : * ? " < > |), and the extension added. Rows whose names come out the
// same, as this system compares names (on Windows in any letter case), get
// "~2", "~3", ... before the extension, counted in the order of their
// records in the archive (by Offset, then by their other values), skipping
// names that other rows have of their own, so that every row has a file of
// its own and the export and the import agree on it whatever order the list
// is in.
class RowFileNames {
 public:
  RowFileNames(const TextureList& list, const std::string& extension);

  // Rows are numbered from 1, as in the list.
  const std::string& For(int number) const { return names_.at(static_cast<std::size_t>(number - 1)); }
  // Whether the row's file carries a "~N" suffix.
  bool Renamed(int number) const { return renamed_.at(static_cast<std::size_t>(number - 1)); }

 private:
  std::vector<std::string> names_;
  std::vector<bool> renamed_;
};

}  // namespace pluckor
