/*
 * Builds the phrases that command messages share: counts, folder names, file paths and the note on
 * renamed files. An empty folder stands for the working folder throughout.
 */
#include "commands/command_text.h"

#include <filesystem>
#include <system_error>

#include "archive/native_path.h"

namespace pluckor {

std::string CountOf(std::size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string FolderName(const std::string& folder) {
  std::error_code error;
  // Both calls report through `error` instead of throwing, so a message can still be made when the
  // path cannot be resolved. It then names the folder as it was given.
  const std::filesystem::path path =
      folder.empty() ? std::filesystem::current_path(error) : std::filesystem::absolute(NativePath(folder), error);
  if (!error) return Utf8Path(path.lexically_normal());
  return folder.empty() ? std::string("the working folder") : folder;
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : JoinPath(folder, name);
}

std::string RenamedRowsLine(const TextureList& list, const RowFileNames& files, const std::vector<int>& numbers) {
  std::string renamed;
  for (const int number : numbers) {
    // Only renamed rows are listed, in the order of `numbers`.
    if (!files.Renamed(number)) continue;
    renamed += (renamed.empty() ? "" : ", ") + list.Row(number).text + " → " + files.For(number);
  }
  if (renamed.empty()) return {};
  return "These rows share their name with another row, so their files are numbered: " + renamed;
}

}  // namespace pluckor
