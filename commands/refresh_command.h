#pragma once

#include <string>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"
#include "commands/messages.h"
#include "commands/outcome.h"

namespace pluckor {

// Brings pack.json of the texture pack `packPath` up to date with its PNG
// files after they were edited: every row of the pack is found in `list`
// (the scan of `archive`) by name and Offset, its record must be the one the
// pack was made from (original_crc32), or the archive's undo journal must
// hold that record from before its first command, and the row's PNG goes
// over it in memory as apply puts it; each row's crc32 becomes that of the record this
// gives. The pack is written anew whole or not at all, pack.json alone
// changed; a pack whose rows all give what it promises is left untouched.
// Refuses, writing nothing, a row whose record is another or whose PNG
// cannot go over it.
Outcome RefreshTexturePack(const TextureList& list, const ArchiveBytes& archive, const std::string& packPath,
                           Messages& messages);

}  // namespace pluckor
