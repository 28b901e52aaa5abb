#pragma once

#include <cstdint>
#include <string>

#include "archive/texture_list.h"

namespace pluckor {

// The number that a row shows in `item`, read back from its decimal text.
// Text that is not a 32-bit decimal number throws FailureError naming the row
// and the column.
std::int32_t RowValue(const TextureRow& row, SubItem item);

// The BMP file that belongs to a row: its text with ".bmp" added. Slashes and
// backslashes become "_", so a name taken from an archive can never point
// outside the working folder.
std::string BmpFileName(const std::string& rowText);

}  // namespace pluckor
