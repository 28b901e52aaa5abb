/*
 * Formats measurements as aligned text tables and decides whether a timing meets its goal. Both
 * printers first find the widths of their text columns from the captions and the rows, then send
 * the caption and each row through one local function, so that the columns line up. Figures are
 * rounded for display alone; the goals are tested on the unrounded values.
 */
#include "bench/results_table.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace pluckor::bench {
namespace {

// Milliseconds to three significant figures or more, so that a preview of a
// few microseconds still shows its digits.
std::string Milliseconds(double seconds) {
  const double ms = seconds * 1000;
  // The logarithm gives the place of the first digit: 0.0123 ms has floor -2 and gets 4 decimals,
  // 12.3 ms has floor 1 and gets 1. From 100 ms on, the maximum keeps one decimal. Zero has no
  // logarithm and takes the other branch.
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
  switch (goal.kind) {
    case Goal::Kind::kRatio: return "<= " + Fixed(goal.limit, 1) + " x";
    case Goal::Kind::kMilliseconds: return "<= " + Fixed(goal.limit, 0) + " ms";
    case Goal::Kind::kNone: break;
  }
  return "-";
}

std::string HoldsText(bool hasGoal, bool holds) { return !hasGoal ? "-" : holds ? "yes" : "NO"; }

// The widest text of `field` among `items`, and at least `caption`'s.
template <typename Item, typename Field>
int Width(const std::vector<Item>& items, const std::string& caption, Field field) {
  std::size_t width = caption.size();
  for (const Item& item : items) width = std::max(width, field(item).size());
  return static_cast<int>(width);
}

}  // namespace

// A ratio goal without a baseline counts as missed. With a limit of 1.3 and a baseline of 10 ms,
// up to 13 ms holds. A result without a goal holds, but PrintTable shows a dash for it.
bool Result::Holds() const {
  switch (goal.kind) {
    case Goal::Kind::kMilliseconds: return seconds * 1000 <= goal.limit;
    case Goal::Kind::kRatio: return baselineSeconds && seconds <= goal.limit * *baselineSeconds;
    case Goal::Kind::kNone: break;
  }
  return true;
}

void PrintTable(std::ostream& out, const std::vector<Result>& results) {
  const int operationWidth = Width(results, "operation", [](const Result& r) { return r.operation; });
  const int archiveWidth = Width(results, "archive", [](const Result& r) { return r.archive; });
  const int baselineWidth = Width(results, "baseline", [](const Result& r) { return r.baseline; });
  // A width applies to the next item only, while left and right stay in force until changed, so
  // each column sets its own width and the side is switched where needed.
  const auto line = [&](const std::string& operation, const std::string& archive, const std::string& time,
                        const std::string& baseline, const std::string& baselineTime, const std::string& ratio,
                        const std::string& goal, const std::string& holds) {
    out << std::left << std::setw(operationWidth + 2) << operation << std::setw(archiveWidth + 1) << archive
        << std::right << std::setw(10) << time << "  " << std::left << std::setw(baselineWidth) << baseline
        << std::right << std::setw(10) << baselineTime << std::setw(8) << ratio << "  " << std::left
        << std::setw(10) << goal << holds << '\n';
  };
  line("operation", "archive", "time (ms)", "baseline", "(ms)", "ratio", "goal", "holds");
  for (const Result& result : results) {
    // Without a baseline there is nothing to divide by, so its time and the ratio both become
    // dashes.
    const bool ratio = result.baselineSeconds.has_value();
    line(result.operation, result.archive, Milliseconds(result.seconds), result.baseline,
         ratio ? Milliseconds(*result.baselineSeconds) : "-",
         ratio ? Fixed(result.seconds / *result.baselineSeconds, 2) : "-", GoalText(result.goal),
         HoldsText(result.goal.kind != Goal::Kind::kNone, result.Holds()));
  }
}

void PrintMemory(std::ostream& out, const std::vector<MemoryResult>& results) {
  const int processWidth = Width(results, "peak memory of", [](const MemoryResult& r) { return r.process; });
  const int archiveWidth = Width(results, "archive", [](const MemoryResult& r) { return r.archive; });
  const auto line = [&](const std::string& process, const std::string& archive, const std::string& peak,
                        const std::string& goal, const std::string& holds) {
    out << std::left << std::setw(processWidth + 2) << process << std::setw(archiveWidth + 1) << archive
        << std::right << std::setw(10) << peak << "  " << std::left << std::setw(10) << goal << holds << '\n';
  };
  line("peak memory of", "archive", "peak (MB)", "goal", "holds");
  for (const MemoryResult& result : results) {
    // A peak of 16,040,000 bytes prints as 16.0 and still misses a limit of 16 MB, because Holds
    // compares the bytes.
    line(result.process, result.archive, Fixed(static_cast<double>(result.peakBytes) / kMegabyte, 1),
         "<= " + Fixed(static_cast<double>(result.limitBytes) / kMegabyte, 0) + " MB", HoldsText(true, result.Holds()));
  }
}

std::string SizeText(std::int64_t bytes) {
  // 16,400,000 bytes give "16 MB" and 1,500,000,000 give "1.50 GB".
  const double megabytes = static_cast<double>(bytes) / kMegabyte;
  return megabytes >= 1000 ? Fixed(megabytes / 1000, 2) + " GB" : Fixed(megabytes, 0) + " MB";
}

}  // namespace pluckor::bench
