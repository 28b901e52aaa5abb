#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace pluckor::bench {

constexpr std::int64_t kMegabyte = 1000 * 1000;

// What a measurement must stay within: a multiple of its baseline's time, or
// a time of its own. A result without a goal is shown for comparison only.
struct Goal {
  enum class Kind { kNone, kRatio, kMilliseconds };
  Kind kind;
  double limit;

  static Goal Ratio(double limit) { return {Kind::kRatio, limit}; }
  static Goal Milliseconds(double limit) { return {Kind::kMilliseconds, limit}; }
  static Goal None() { return {Kind::kNone, 0}; }
};

struct Result {
  std::string operation;
  std::string archive;
  double seconds;
  std::optional<double> baselineSeconds;  // absent for a goal in milliseconds
  Goal goal;
  std::string baseline = {};  // what the baseline does, in a few words

  bool Holds() const;
};

// The peak resident memory of one process working on an archive.
struct MemoryResult {
  std::string process;
  std::string archive;
  std::int64_t peakBytes;
  std::int64_t limitBytes;

  bool Holds() const { return peakBytes <= limitBytes; }
};

// One line per result: operation, archive, time, baseline, its time, ratio,
// goal and whether it holds.
void PrintTable(std::ostream& out, const std::vector<Result>& results);

void PrintMemory(std::ostream& out, const std::vector<MemoryResult>& results);

// A size in decimal megabytes, or gigabytes from 1 GB on.
std::string SizeText(std::int64_t bytes);

}  // namespace pluckor::bench
