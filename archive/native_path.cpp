/*
 * Converts between UTF-8 strings and std::filesystem::path by way of char8_t strings, which the
 * library takes as UTF-8 whatever the locale; the folder helpers do their work on the path form
 * and convert back.
 */
#include "archive/native_path.h"

namespace pluckor {

std::filesystem::path NativePath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = NativePath(path).parent_path();
  return parent.empty() ? std::string(".") : Utf8Path(parent);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return Utf8Path(NativePath(folder) / NativePath(name));
}

}  // namespace pluckor
