#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"
#include "commands/messages.h"
#include "commands/outcome.h"
#include "texture/image_format.h"

namespace pluckor {

// The files that a front end wrote for the rows of an archive, by absolute
// path. Edit in Editor opens a file that no longer shows its row only when
// it is one of them: a file of the same name may have been left in the
// folder for another archive, and a save of it would write that one's
// picture.
class FilesWritten {
 public:
  // Notes the files of `rows` of `list` in `format` in `folder` as written
  // for `archive`.
  void Add(const std::string& archive, const TextureList& list, const std::vector<int>& rows, ImageFormat format,
           const std::string& folder);
  bool Holds(const std::string& archive, const std::string& file) const;

 private:
  // By the archive's absolute path and the folder's, the files' names.
  std::map<std::pair<std::string, std::string>, std::unordered_set<std::string>> files_;
};

// The files that Export → Edit in Editor opens.
struct EditFiles {
  Outcome outcome;                 // the export of the missing files
  std::vector<int> rows;           // the rows whose files are opened, from 1
  std::vector<std::string> files;  // the path of each one's file
  int written = 0;                 // the files that were missing and are now written
  // Files that exist but neither show their row as the archive holds it nor
  // were written for it (see FilesWritten): left as they are, not opened.
  std::vector<std::string> strangers;
};

// Writes the file of `format` of each of `rows` into `folder` where it is
// missing, as Export → Selected Textures writes it. A file that exists is
// kept as it is, since it may hold the modder's work, and opened only when
// it shows its row or `written` holds it for this archive.
EditFiles PrepareEditFiles(const TextureList& list, const std::vector<int>& rows, const ArchiveBytes& archive,
                           Messages& messages, ImageFormat format, const std::string& folder,
                           const FilesWritten& written);

// "Editing 3 files: 1 written, 2 kept as they were; each save is written into
// CH.PAC", then what was left out and why.
std::string EditingLine(const EditFiles& files, const std::string& archiveName);

}  // namespace pluckor
