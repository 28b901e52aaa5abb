#pragma once

#include <string>

#include "archive/texture_list.h"
#include "commands/outcome.h"

namespace pluckor {

// The report reads its row count as a 16-bit number.
constexpr int kMaxReportRows = 32767;

// Writes every row of `list` into the fixed-width text file `archiveName` +
// ".txt": an 86-character header line, an empty line, then one 89-character
// line per row, each ended by CR LF. A row text longer than 30 characters or
// a value longer than 10 ends the report at that row with a failure; the
// complete lines before it are kept.
Outcome SaveListReport(const TextureList& list, const std::string& archiveName);

}  // namespace pluckor
