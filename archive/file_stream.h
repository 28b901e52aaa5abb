#pragma once

#include <cstdio>

#include "archive/system_calls.h"

namespace pluckor {

// A stdio stream of its own over the open file `file`, which stays open
// (for a library that reads through a FILE*), or nullptr with errno set.
std::FILE* DuplicateAsStream(FileHandle file);

}  // namespace pluckor
