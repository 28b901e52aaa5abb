#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace pluckor::bench {

// What a measurement must stay within: a multiple of its baseline's time, or
// a time of its own.
struct Goal {
  enum class Kind { kRatio, kMilliseconds };
  Kind kind;
  double limit;

  static Goal Ratio(double limit) { return {Kind::kRatio, limit}; }
  static Goal Milliseconds(double limit) { return {Kind::kMilliseconds, limit}; }
};

struct Result {
  std::string operation;
  std::string archive;
  double seconds;
  std::optional<double> baselineSeconds;  // absent for a goal in milliseconds
  Goal goal;

  bool Holds() const;
};

// The peak resident memory of one sitting with an archive.
struct MemoryResult {
  std::string archive;
  std::int64_t peakBytes;
  std::int64_t archiveBytes;

  std::int64_t LimitBytes() const { return 2 * archiveBytes + (std::int64_t{64} << 20); }
  bool Holds() const { return peakBytes <= LimitBytes(); }
};

// One line per result: operation, archive, time, baseline time, ratio, goal
// and whether it holds.
void PrintTable(std::ostream& out, const std::vector<Result>& results);

void PrintMemory(std::ostream& out, const std::vector<MemoryResult>& results);

}  // namespace pluckor::bench
