#pragma once

#include <cstdint>
#include <string>

#include "archive/texture_list.h"

namespace pluckor {

// The number that a row shows in `item`, read back from its decimal text.
// Text that is not a 32-bit decimal number throws FailureError naming the row
// and the column.
std::int32_t RowValue(const TextureRow& row, SubItem item);

}  // namespace pluckor
