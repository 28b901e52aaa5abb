/*
 * Prepares the files that an editor opens for chosen rows, and remembers which files were written
 * for which archive. PrepareEditFiles exports missing files, keeps those that show their row or
 * that FilesWritten knows, and sets the others aside as strangers. EditingLine then puts the
 * result into words. FilesWritten holds only what was passed to Add, so a caller must note its
 * exports there for edited files to be recognised later.
 */
#include "commands/edit_command.h"

#include <filesystem>
#include <system_error>

#include "archive/native_path.h"
#include "commands/command_text.h"
#include "commands/export_command.h"
#include "commands/file_watch.h"
#include "texture/file_names.h"

namespace pluckor {
namespace {

// The same file or archive names the same path whatever folder is current.
std::string AbsolutePath(const std::string& path) {
  // If the path cannot be made absolute, it is used as given. Add and Holds both build their keys
  // through this function, so the keys are formed alike.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(NativePath(path), error);
  return error ? path : Utf8Path(absolute.lexically_normal());
}

}  // namespace

void FilesWritten::Add(const std::string& archive, const TextureList& list, const std::vector<int>& rows,
                       ImageFormat format, const std::string& folder) {
  // The rows' files are plain names in one folder, so the folder is made
  // absolute once instead of a path per row: Export All notes every row.
  if (rows.empty()) return;
  const RowFileNames names(list, FileExtension(format));
  // The folder is taken from the full path of one file, just as Holds takes it, so that both
  // arrive at the same key even when `folder` is empty.
  const std::string inFolder = FolderOf(AbsolutePath(PathInFolder(folder, names.For(rows.front()))));
  std::unordered_set<std::string>& files = files_[{AbsolutePath(archive), inFolder}];
  files.reserve(files.size() + rows.size());
  for (const int number : rows) files.insert(names.For(number));
}

bool FilesWritten::Holds(const std::string& archive, const std::string& file) const {
  const auto found = files_.find({AbsolutePath(archive), FolderOf(AbsolutePath(file))});
  // Compares the bare file name within the set for this archive and folder. A file noted for
  // another archive is not found, even if its path is the same.
  return found != files_.end() && found->second.contains(Utf8Path(NativePath(file).filename()));
}

EditFiles PrepareEditFiles(const TextureList& list, const std::vector<int>& rows, const ArchiveBytes& archive,
                           Messages& messages, ImageFormat format, const std::string& folder,
                           const FilesWritten& written) {
  EditFiles edit;
  const RowFileNames names(list, FileExtension(format));
  std::vector<int> missing;
  for (const int number : rows) {
    const std::string path = PathInFolder(folder, names.For(number));
    // A missing file is queued for export and still joins the files to open. An existing one joins
    // them if it was noted for this archive or shows its row; otherwise it becomes a stranger. The
    // noted files are asked first, which spares looking into the file.
    if (!IdentityIfPresent(path)) {
      missing.push_back(number);
    } else if (!written.Holds(archive.name, path) && !FileShowsRecord(list.Row(number), archive, path, format)) {
      edit.strangers.push_back(names.For(number));
      continue;
    }
    edit.rows.push_back(number);
    edit.files.push_back(path);
  }
  edit.written = static_cast<int>(missing.size());
  if (edit.written > 0) edit.outcome = ExportSelected(list, missing, archive, messages, format, folder);
  // An export cut short may have made some of the files, but their number is not known here, so
  // none is claimed. `rows` and `files` still list the missing ones, so check the outcome before
  // opening them.
  if (edit.outcome.failed() || edit.outcome.kind == Outcome::Kind::kCancelled) edit.written = 0;
  return edit;
}

std::string EditingLine(const EditFiles& files, const std::string& archiveName) {
  std::string line;
  if (!files.files.empty()) {
    // Each missing row also has an entry in `files`, so this cannot go below zero: 3 files with 1
    // written leave 2 kept.
    const auto kept = files.files.size() - static_cast<std::size_t>(files.written);
    line = "Editing " + CountOf(files.files.size(), "file", "files") + ": " + std::to_string(files.written) +
           " written, " + std::to_string(kept) + (kept == 1 ? " kept as it was" : " kept as they were") +
           "; each save is written into " + archiveName;
  }
  if (files.strangers.empty()) return line;
  const bool one = files.strangers.size() == 1;
  const auto pick = [one](const std::string& single, const std::string& plural) { return one ? single : plural; };
  std::string names;
  for (const std::string& name : files.strangers) names += (names.empty() ? "" : ", ") + name;
  // A single stranger is named at the start of the sentence. Several are counted there, as in "2
  // files", and named further on. If no file is opened, the sentence stands without the leading ";
  // ".
  return line + (line.empty() ? "" : "; ") + (one ? names : CountOf(files.strangers.size(), "file", "files")) +
         pick(" not opened, as it may be another archive's: it neither shows its row",
              " not opened, as they may be another archive's: " + names + " neither show their rows") +
         " of " + archiveName + pick(" nor was written for it here", " nor were written for them here") +
         pick("; it is left as it is (Import writes it in; move it away to edit the row afresh)",
              "; they are left as they are (Import writes them in; move them away to edit the rows afresh)");
}

}  // namespace pluckor
