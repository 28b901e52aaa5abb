#pragma once

#include <string_view>

namespace pluckor {

// Whether `name` matches the shell pattern `pattern` as POSIX fnmatch
// matches it without flags, the same on every system: "*" any run of
// characters, "?" any one, "[a-z]", "[!0-9]" and "[[:digit:]]" one of a
// set, "\" takes the next character as it is. Bytes are characters. With
// `ignoreCase`, ASCII letters match in either case.
bool MatchesPattern(std::string_view pattern, std::string_view name, bool ignoreCase = false);

}  // namespace pluckor
