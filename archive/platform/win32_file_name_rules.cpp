#include <string_view>

#include "archive/file_name_rules.h"

namespace pluckor {

// What Windows refuses in any file name, besides the control characters that
// a row's text never holds.
bool FileNameMayHold(char c) { return std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos; }

// NTFS and FAT find a file by its name in any letter case.
bool FileNamesIgnoreCase() { return true; }

}  // namespace pluckor
