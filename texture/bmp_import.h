#pragma once

#include <string>

#include "archive/outcome.h"
#include "archive/texture_list.h"
#include "texture/messages.h"

namespace pluckor {

// Writes the exported BMP file of each selected row back over that texture's
// pixel bytes and palette in the archive file `targetName`, in place; every
// palette entry gets the alpha byte 128. Acts only while the list is visible.
// A file whose length is not the row's Filesize - 10, a missing file, or a
// record that does not lie inside the target ends the command with a failure;
// rows written before it stay written, and the target is never created or
// extended.
Outcome ImportSelected(const TextureList& list, const std::string& targetName, Messages& messages);

}  // namespace pluckor
