#include "texture/rows_by_offset.h"

#include <algorithm>

#include "texture/texture_record.h"

namespace pluckor {

RowsByOffset::RowsByOffset(const TextureList& list) : list_(list) {
  starts_.reserve(static_cast<std::size_t>(list.RowCount()));
  for (int number = 1; number <= list.RowCount(); ++number) {
    starts_.emplace_back(TexturePlacement::Of(list.Row(number)).offset, number);
  }
  std::sort(starts_.begin(), starts_.end());
}

std::optional<int> RowsByOffset::Holding(std::int64_t offset) const {
  auto after = std::upper_bound(starts_.begin(), starts_.end(), std::pair(offset, list_.RowCount() + 1));
  // Records seldom overlap, so the nearest start before the byte is nearly
  // always the one.
  while (after != starts_.begin()) {
    --after;
    const std::int64_t filesize = std::max(list_.Row(after->second).filesize, 0);
    if (offset - after->first < filesize) return after->second;
  }
  return std::nullopt;
}

}  // namespace pluckor
