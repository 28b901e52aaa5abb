#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench/results_table.h"

namespace pluckor::bench {

struct PackBenchmark {
  std::vector<Result> results;
  std::vector<MemoryResult> memory;
  int rows = 0;               // the rows that the pack holds
  double applySeconds = 0;    // the median apply of the pack
};

// `pluckor-cli pack` of every row of a copy of the archive `name` in
// `archives` whose palette alpha was changed, and `pluckor-cli apply` of that
// pack to a fresh copy, run as a user runs them, in a folder of their own
// under `work`. With `baselines`, side by side with Python's zipfile of the
// same PNG files (stored, the manifest deflated), the export of those PNG
// files followed by that zip, and a copy of the PNG files followed by
// `pluckor-cli import --format png` of them. Each command's peak memory is
// measured too. Throws std::runtime_error when a step fails or the applied
// archive differs from the changed one.
PackBenchmark BenchmarkPacks(const std::filesystem::path& archives, const std::filesystem::path& work,
                             const std::string& name, const std::string& shownAs, int repetitions, bool baselines);

}  // namespace pluckor::bench
