#pragma once

#include <string>
#include <vector>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"
#include "commands/messages.h"
#include "commands/outcome.h"
#include "texture/image_format.h"

namespace pluckor {

// The files that Export → Edit in Editor opens.
struct EditFiles {
  Outcome outcome;                 // the export of the missing files
  std::vector<int> rows;           // the rows asked for, from 1
  std::vector<std::string> files;  // the path of each one's file
  int written = 0;                 // the files that were missing and are now written
};

// Writes the file of `format` of each of `rows` into `folder` where it is
// missing, as Export → Selected Textures writes it; a file that exists is kept as it is,
// since it may hold the modder's work.
EditFiles PrepareEditFiles(const TextureList& list, const std::vector<int>& rows, const ArchiveBytes& archive,
                           Messages& messages, ImageFormat format, const std::string& folder = {});

// "Editing 3 files: 1 written, 2 kept as they were; each save is written into CH.PAC"
std::string EditingLine(const EditFiles& files, const std::string& archiveName);

}  // namespace pluckor
