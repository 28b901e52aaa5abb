#pragma once

#include "archive/scan.h"
#include "archive/texture_list.h"
#include "commands/messages.h"
#include "commands/outcome.h"
#include "texture/image_format.h"

namespace pluckor {

// Writes the file of `format` of each selected row (named by RowFileNames)
// back over that texture's pixel bytes and palette, in place, into the
// archive that `scanned` was read from.
//
// Every selected row's file is read and checked first (ReadImportFile); a
// file that does not fit its texture refuses the whole command, with a line
// naming each such file and why, and nothing is written. Then the rows go
// into the archive in one WriteRecordPatches. The closing message says how
// many textures were written where, and names the rows whose palette was
// rebuilt and those whose files are numbered.
Outcome ImportSelected(const TextureList& list, ArchiveBytes& scanned, Messages& messages,
                       ImageFormat format = ImageFormat::kBmp);

// Import in the window's preview mode, which acts on no row: it says how to
// get back to the list and writes nothing.
Outcome ImportInPreviewMode();

}  // namespace pluckor
