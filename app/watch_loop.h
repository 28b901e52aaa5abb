#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"
#include "commands/import_command.h"
#include "texture/image_format.h"

namespace pluckor {

// pluckor-cli watch: watches the files of the rows numbered `rows` of `list` in
// `folder` (the working folder when empty), through the system's notices for
// the folder (so that a rename onto a name is seen as well as a write in
// place), and writes each saved file back into `archive` as it settles, one
// line per event on `out`. Runs until Ctrl+C (or SIGTERM), which is taken
// only between events, so a stop never cuts an import short; then returns
// 0. Returns 1, with the reason on `err`, when the folder cannot be watched.
int WatchRowFiles(TextureList& list, const std::vector<int>& rows, ArchiveBytes& archive, ImageFormat format,
                  const std::string& folder, std::ostream& out, std::ostream& err,
                  WriteBack writeBack = WriteBack::kSelectedRows);

}  // namespace pluckor
