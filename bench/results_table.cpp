#include "bench/results_table.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace pluckor::bench {
namespace {

constexpr double kMebibyte = 1024.0 * 1024.0;

// Milliseconds to three significant figures or more, so that a preview of a
// few microseconds still shows its digits.
std::string Milliseconds(double seconds) {
  const double ms = seconds * 1000;
  const int decimals = ms > 0 ? std::max(1, 2 - static_cast<int>(std::floor(std::log10(ms)))) : 1;
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << ms;
  return text.str();
}

std::string Fixed(double value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

std::string GoalText(const Goal& goal) {
  return goal.kind == Goal::Kind::kRatio ? "<= " + Fixed(goal.limit, 1) + " x" : "<= " + Fixed(goal.limit, 0) + " ms";
}

}  // namespace

bool Result::Holds() const {
  if (goal.kind == Goal::Kind::kMilliseconds) return seconds * 1000 <= goal.limit;
  return baselineSeconds && seconds <= goal.limit * *baselineSeconds;
}

void PrintTable(std::ostream& out, const std::vector<Result>& results) {
  std::size_t operationWidth = std::string("operation").size();
  for (const Result& result : results) operationWidth = std::max(operationWidth, result.operation.size());
  const auto line = [&out, operationWidth](const std::string& operation, const std::string& archive, const std::string& time,
                           const std::string& baseline, const std::string& ratio, const std::string& goal,
                           const std::string& holds) {
    out << std::left << std::setw(static_cast<int>(operationWidth + 2)) << operation << std::setw(9) << archive << std::right << std::setw(11) << time
        << std::setw(15) << baseline << std::setw(8) << ratio << "  " << std::left << std::setw(10) << goal << holds
        << '\n';
  };
  line("operation", "archive", "time (ms)", "baseline (ms)", "ratio", "goal", "holds");
  for (const Result& result : results) {
    const bool ratio = result.baselineSeconds.has_value();
    line(result.operation, result.archive, Milliseconds(result.seconds),
         ratio ? Milliseconds(*result.baselineSeconds) : "-",
         ratio ? Fixed(result.seconds / *result.baselineSeconds, 2) : "-", GoalText(result.goal),
         result.Holds() ? "yes" : "NO");
  }
}

void PrintMemory(std::ostream& out, const std::vector<MemoryResult>& results) {
  for (const MemoryResult& result : results) {
    out << "peak memory " << std::left << std::setw(8) << result.archive << std::right << std::setw(7)
        << Fixed(result.peakBytes / kMebibyte, 1) << " MiB, archive " << Fixed(result.archiveBytes / kMebibyte, 1)
        << " MiB, goal <= 2 x archive + 64 MiB = " << Fixed(result.LimitBytes() / kMebibyte, 1)
        << " MiB: " << (result.Holds() ? "yes" : "NO") << '\n';
  }
}

}  // namespace pluckor::bench
