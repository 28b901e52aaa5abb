#pragma once

#include <string>

#include "archive/archive_bytes.h"
#include "archive/scan.h"
#include "archive/texture_list.h"
#include "commands/messages.h"
#include "commands/outcome.h"

namespace pluckor {

// Writes the texture pack `packPath`: every row of `list` (the scan of the
// modded archive `archive`) whose record differs from the same row of the
// untouched copy `originalPath`, which is scanned with the layout of the
// archive's name, as a zip file of pack.json and one exported PNG per row.
// The file is written whole or not at all. Refuses, writing nothing, when the
// two archives do not list the same rows alike or no row changed.
Outcome CreateTexturePack(const TextureList& list, const ArchiveBytes& archive, const std::string& originalPath,
                          const std::string& packPath, Messages& messages);

// The same without an untouched copy: every row whose record differs from
// the bytes that the archive's undo journal holds from before its first
// command, the changes since the journal began. Refuses, writing nothing,
// when there is no journal or it holds no command ("nothing to pack:
// CH.PAC.undo holds no command"), is damaged, or belongs to another file.
Outcome CreateTexturePackFromJournal(const TextureList& list, const ArchiveBytes& archive, const std::string& packPath,
                                     Messages& messages);

}  // namespace pluckor
