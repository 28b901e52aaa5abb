#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pluckor::bench {

struct ChildRun {
  double seconds;          // from its start to its end
  std::int64_t peakBytes;  // its peak resident memory
};

// Runs `program` with `arguments` through pluckor-bench-run, which throws its
// standard output away and measures it. Throws std::runtime_error when it
// cannot start or does not exit with 0.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments);

// Runs `program` with `arguments` directly and gives what it wrote to its
// standard output. Throws std::runtime_error unless it exits with 0.
std::string OutputOf(const std::string& program, const std::vector<std::string>& arguments);

// This program run again as `pluckor-bench --commands-once archiveName` in
// the working folder, so that the figures hold the commands' own memory and
// none of the benchmark's.
ChildRun MeasureSession(const std::string& archiveName);
// The same as `pluckor-bench --gallery-once archiveName`.
ChildRun MeasureGallerySession(const std::string& archiveName);

}  // namespace pluckor::bench
