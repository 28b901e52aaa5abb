#pragma once

#include <string>
#include <vector>

#include "bench/results_table.h"

namespace pluckor::bench {

// The time from the rename of a saved file onto a watched name to the line
// of `pluckor-cli watch` saying it was written into the archive, the settle
// time included. Works in the working folder, on the archive's first row;
// leaves no journal behind.
std::vector<Result> BenchmarkWatch(const std::string& archiveName, int repetitions);

}  // namespace pluckor::bench
