#pragma once

#include <string>
#include <vector>

#include "archive/scan.h"
#include "archive/texture_list.h"
#include "commands/messages.h"
#include "commands/outcome.h"

namespace pluckor {

// Sets the alpha byte of every palette entry of each of `rows` (numbered
// from 1, as the front end's selection gives them) to the
// value of `alphaText`, one or two hexadecimal digits, writing in place into
// the archive that `archive` was scanned from, as one undoable command. The
// palette is found at the row's Offset + CLUT Offset + 8 and must lie inside
// the row's record, which must not overlap another row's. Every selected row
// is checked before the first byte is written, so a refused row leaves the
// archive untouched.
Outcome ChangePaletteAlpha(const TextureList& list, const std::vector<int>& rows, const std::string& alphaText,
                           ArchiveBytes& archive, Messages& messages);

}  // namespace pluckor
