#pragma once

#include <string>

#include "archive/archive_bytes.h"
#include "archive/row_progress.h"
#include "archive/scan.h"
#include "archive/texture_list.h"
#include "commands/outcome.h"

namespace pluckor {

// Get Textures: lists the textures of the archive `archiveName` into `list`
// (see WalkArchive). A file that cannot be read or walked is a failure that
// keeps the rows listed before it; a stop from `progress` ends as cancelled.
Outcome ScanArchive(const std::string& archiveName, TextureList& list, ArchiveBytes& archive,
                    const RowProgress& progress = {});

}  // namespace pluckor
