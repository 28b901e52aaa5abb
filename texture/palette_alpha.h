#pragma once

#include <string>

#include "archive/outcome.h"
#include "archive/texture_list.h"
#include "texture/messages.h"

namespace pluckor {

// Sets the alpha byte of every palette entry of each selected row to the
// value of `alphaText`, one or two hexadecimal digits, writing into the
// archive file `targetName` in place. The palette is found at the row's
// Offset + CLUT Offset + 8. The target is never created or extended; a row
// whose palette does not lie inside it fails before anything of it is written.
Outcome ChangePaletteAlpha(const TextureList& list, const std::string& alphaText, const std::string& targetName,
                           Messages& messages);

}  // namespace pluckor
