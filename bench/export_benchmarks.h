#pragma once

#include <string>
#include <vector>

#include "archive/scan.h"
#include "archive/texture_list.h"
#include "bench/baselines.h"
#include "bench/results_table.h"

namespace pluckor::bench {

// The BMP file of each row that Export All writes, in `folder`.
std::vector<PlannedFile> ExportedFiles(const PlainTextureList& list, const std::string& folder);

// Export All of BMP and of PNG files into an empty folder and again over the
// files it wrote, each against what eight threads do at least for the same
// files relative to one folder descriptor: open, write and close, the same
// after libpng's encoding, and open, read and compare; BMP also against one
// thread creating, comparing and overwriting the files by their paths. The
// export writes into the working folder, the baselines into baseline/.
std::vector<Result> BenchmarkExport(const PlainTextureList& list, const ArchiveBytes& archive, int repetitions);

}  // namespace pluckor::bench
