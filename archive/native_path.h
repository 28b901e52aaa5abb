#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The program's paths are UTF-8 strings on every system; std::filesystem
// holds them in the system's own form (UTF-16 on Windows). These convert
// between the two without the narrow code page, which on Windows cannot
// spell every name.
namespace pluckor {

std::filesystem::path NativePath(std::string_view utf8);
std::string Utf8Path(const std::filesystem::path& path);

// The folder that holds `path`: "." for a bare name.
std::string FolderOf(const std::string& path);

// `name` in `folder`, joined with the system's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace pluckor
