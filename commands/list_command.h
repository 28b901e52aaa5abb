#pragma once

#include <string>

#include "archive/archive_bytes.h"
#include "commands/outcome.h"

namespace pluckor {

// pluckor-cli list: the archive's rows as text, tab-separated, the column
// captions first, one line per row. A failure keeps the rows listed before it.
struct ListedText {
  Outcome outcome;
  std::string text;
};

ListedText ListArchiveRows(const std::string& archiveName);

}  // namespace pluckor
