#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/results_table.h"

namespace pluckor::bench {

struct ListBenchmark {
  std::vector<Result> results;
  std::vector<MemoryResult> memory;
  int rows = 0;
  std::int64_t archiveBytes = 0;
};

// Times `pluckor-cli list` on the archive `name` in `folder`, as a child
// process, against reading the whole file and against the tables-only reads,
// and the scan in this process against the latter; with the child's peak
// memory.
ListBenchmark BenchmarkList(const std::filesystem::path& folder, const std::string& name, int repetitions);

// The same on the archive `name` in `largeFolder`, which holds about as many
// rows in many more bytes, and its list against the list of the one in
// `folder`.
ListBenchmark BenchmarkLargeList(const std::filesystem::path& largeFolder, const std::filesystem::path& folder,
                                 const std::string& name, int repetitions);

}  // namespace pluckor::bench
