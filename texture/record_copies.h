#pragma once

#include <vector>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"

namespace pluckor {

// One archive's list and the file it was read from.
struct ListedArchive {
  const TextureList* list = nullptr;
  const ArchiveBytes* bytes = nullptr;
};

// A row of one of several archives: `archive` indexes the archives given.
struct ArchiveRow {
  int archive = 0;
  int number = 0;  // in that archive's list, from 1

  bool operator==(const ArchiveRow&) const = default;
  auto operator<=>(const ArchiveRow&) const = default;
};

// Two rows are copies when their records have the same Filesize, Width,
// Length and Colors and their bytes after the 64-byte header, the pixels
// and the palette, are identical; the headers may differ. Returns every
// group of two or more copies among the rows of `archives`, within each and
// across them: each group's rows in list order, the first archive's first,
// and the groups in the order of their first rows. A row whose record lies
// outside its archive, or holds no byte past the header, is nobody's copy.
// Reads only the records of rows that share their numbers with another row;
// each archive must be the file its list was read from (checked once each).
std::vector<std::vector<ArchiveRow>> FindCopies(const std::vector<ListedArchive>& archives);

// The copies of row `number`, itself left out, in list order: looked up in
// `groups` as FindCopies returns them for its archive alone.
std::vector<int> CopiesOf(const std::vector<std::vector<ArchiveRow>>& groups, int number);

}  // namespace pluckor
