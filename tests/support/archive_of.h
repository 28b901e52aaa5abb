#pragma once

#include <string>

#include "archive/scan.h"

namespace pluckor::test_support {

// The file `name` as a scan hands it to the commands, without walking it:
// for in-place writes into files that are not whole archives.
ArchiveBytes ArchiveOf(const std::string& name);

}  // namespace pluckor::test_support
