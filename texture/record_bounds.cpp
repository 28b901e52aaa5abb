/*
 * Sorts the byte ranges of all listed records by offset and sweeps them once, noting for each
 * overlapping row one row it collides with. Only the rows about to be written are then refused,
 * but a malformed number in any row of the list throws as well.
 */
#include "texture/record_bounds.h"

#include <algorithm>
#include <cstdint>

#include "archive/failure.h"
#include "texture/texture_record.h"

namespace pluckor {
namespace {

struct Extent {
  std::int64_t first;
  std::int64_t end;  // one past the record's last byte
  int number;
};

}  // namespace

void RequireRecordsApart(const TextureList& list, const std::vector<int>& numbers) {
  if (numbers.empty()) return;
  std::vector<Extent> extents;
  extents.reserve(static_cast<std::size_t>(list.RowCount()));
  for (int number = 1; number <= list.RowCount(); ++number) {
    const TexturePlacement placement = TexturePlacement::Of(list.Row(number));
    // A negative Filesize counts as an empty record.
    extents.push_back({placement.offset, placement.offset + std::max(placement.filesize, 0), number});
  }
  // Equal offsets are ordered by row number, so the row named in an error does not depend on the
  // sort.
  std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) {
    return a.first != b.first ? a.first < b.first : a.number < b.number;
  });
  // Each row's record may overlap only its neighbours in offset order; the
  // record that reaches furthest so far tells whether a later one starts
  // inside it.
  std::vector<int> overlapping(static_cast<std::size_t>(list.RowCount()) + 1, 0);
  const Extent* furthest = nullptr;
  for (const Extent& extent : extents) {
    // Ends are exclusive, so 0-100 and 100-200 do not collide. With 0-100, 10-20 and 50-60, the
    // third is still compared with the first.
    if (furthest && extent.first < furthest->end && extent.end > extent.first && furthest->end > furthest->first) {
      overlapping[static_cast<std::size_t>(extent.number)] = furthest->number;
      // Rows count from 1, so 0 means no collision yet; the first partner found is kept.
      if (!overlapping[static_cast<std::size_t>(furthest->number)]) {
        overlapping[static_cast<std::size_t>(furthest->number)] = extent.number;
      }
    }
    if (!furthest || extent.end > furthest->end) furthest = &extent;
  }
  for (const int number : numbers) {
    const int other = overlapping[static_cast<std::size_t>(number)];
    if (!other) continue;
    const TextureRow& row = list.Row(number);
    throw FailureError({"", TexturePlacement::Of(row).offset,
                        "row " + row.text + ": its record overlaps the record of row " + list.Row(other).text +
                            "; nothing was written"});
  }
}

}  // namespace pluckor
