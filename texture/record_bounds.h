#pragma once

#include <vector>

#include "archive/texture_list.h"

namespace pluckor {

// Refuses rows whose records overlap another listed row's record, so that an
// in-place write into one texture can never land in another. `numbers` are
// the rows a command is about to write (from 1, in list order); every row of
// the list counts as a neighbour. Throws FailureError naming the first such
// row and the row it runs into.
void RequireRecordsApart(const TextureList& list, const std::vector<int>& numbers);

}  // namespace pluckor
