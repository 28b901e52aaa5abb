#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "archive/texture_list.h"

namespace pluckor {

// The listed rows in the order their records lie in the archive, to find
// the row whose record holds a given byte. `list` must outlive it and keep
// its rows.
class RowsByOffset {
 public:
  explicit RowsByOffset(const TextureList& list);

  // The number (from 1) of the row whose record holds byte `offset`; of
  // overlapping records, the one that starts last.
  std::optional<int> Holding(std::int64_t offset) const;

 private:
  const TextureList& list_;
  std::vector<std::pair<std::int64_t, int>> starts_;  // record offset, row number
};

}  // namespace pluckor
