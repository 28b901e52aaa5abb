#pragma once

#include <string>

#include "archive/archive_bytes.h"
#include "archive/scan.h"
#include "archive/texture_list.h"
#include "commands/messages.h"
#include "commands/outcome.h"

namespace pluckor {

// Writes the rows of the texture pack `packPath` into the archive that
// `scanned` was read from, in place, as one undoable command. All or
// nothing: every row is found in `list`, its record compared with the one the
// pack was made from and its PNG checked as an Import checks it before the
// first byte is written. A row that already holds what the pack brings is
// skipped and counted; any other content is a conflict that refuses the
// whole pack, as does a pack that is damaged or hostile.
Outcome ApplyTexturePack(const TextureList& list, ArchiveBytes& scanned, const std::string& packPath,
                         Messages& messages);

}  // namespace pluckor
