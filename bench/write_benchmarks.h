#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "archive/scan.h"
#include "archive/texture_list.h"
#include "bench/results_table.h"

namespace pluckor::bench {

// The import and the alpha change of every row of the scanned archive, each
// against the least durable I/O that does the same work: one open of the
// archive, each BMP file read (import only), the old bytes read once and
// appended to a new journal with one write and an fsync, one pwrite per row
// and one fdatasync. They write into the working folder's copy of the
// archive, reading the BMP files that the export left there; the baselines
// work in baseline/, which must hold another copy and its own export.
std::vector<Result> BenchmarkWrites(const PlainTextureList& list, ArchiveBytes& archive, int repetitions);

// The peak memory of `pluckor-cli import ARCHIVE '*_*'` in the working
// folder, whose BMP files the export left there.
MemoryResult ImportPeak(const std::string& archiveName, const std::string& shownAs);

// The same for the archive `archiveName` in `archives`, copied into a folder
// of its own under `work`, exported there first and removed after.
MemoryResult ImportPeakOfCopy(const std::filesystem::path& archives, const std::filesystem::path& work,
                              const std::string& archiveName, const std::string& shownAs);

}  // namespace pluckor::bench
