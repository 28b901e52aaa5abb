#pragma once

#include <functional>

namespace pluckor {

// Called by a long command as it goes, with the rows done so far and the
// rows in all; false asks it to stop before its next row (or table).
using RowProgress = std::function<bool(int done, int total)>;

}  // namespace pluckor
