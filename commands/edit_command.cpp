#include "commands/edit_command.h"

#include "commands/command_text.h"
#include "commands/export_command.h"
#include "commands/file_watch.h"
#include "texture/file_names.h"

namespace pluckor {

EditFiles PrepareEditFiles(const TextureList& list, const std::vector<int>& rows, const ArchiveBytes& archive,
                           Messages& messages, ImageFormat format, const std::string& folder) {
  EditFiles edit;
  edit.rows = rows;
  const RowFileNames names(list, FileExtension(format));
  std::vector<int> missing;
  for (const int number : edit.rows) {
    edit.files.push_back(PathInFolder(folder, names.For(number)));
    if (!IdentityIfPresent(edit.files.back())) missing.push_back(number);
  }
  edit.written = static_cast<int>(missing.size());
  if (edit.written > 0) edit.outcome = ExportSelected(list, missing, archive, messages, format, folder);
  if (edit.outcome.failed() || edit.outcome.kind == Outcome::Kind::kCancelled) edit.written = 0;
  return edit;
}

std::string EditingLine(const EditFiles& files, const std::string& archiveName) {
  const auto kept = files.files.size() - static_cast<std::size_t>(files.written);
  std::string line = "Editing " + CountOf(files.files.size(), "file", "files") + ": " +
                     std::to_string(files.written) + " written, " + std::to_string(kept) +
                     (kept == 1 ? " kept as it was" : " kept as they were");
  return line + "; each save is written into " + archiveName;
}

}  // namespace pluckor
