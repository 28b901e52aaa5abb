#pragma once

#include <functional>
#include <vector>

// Wall-clock timing with repetitions, each side reported by its median.
namespace pluckor::bench {

// One side of a comparison: `prepare` runs untimed before every timed `run`
// (to reset what the previous run left behind), then `run` is timed.
struct TimedStep {
  std::function<void()> prepare;
  std::function<void()> run;
  // Set instead of `run` by a step that times itself, such as a child process
  // timed by the program that starts it: runs and gives the seconds.
  std::function<double()> timedRun = {};
};

struct MedianPair {
  double operation;  // seconds
  double baseline;   // seconds
};

// Runs each side once untimed, so that both start with the files in the disk
// cache, then `repetitions` timed runs of each, alternating, so that a slow
// spell of the machine hits both sides alike.
MedianPair MeasurePair(int repetitions, const TimedStep& operation, const TimedStep& baseline);

// The same for any number of steps, run in turn in every round: the median
// seconds of each, in the order given. A step may count on the state that
// the step before it left.
std::vector<double> MeasureInTurn(int repetitions, const std::vector<TimedStep>& steps);

// The median of `repetitions` timed runs of `step`, after one untimed run.
double MeasureMedian(int repetitions, const TimedStep& step);

// How many calls of `run` take at least `seconds` together, for operations
// too short to time one by one.
int CallsLasting(double seconds, const std::function<void()>& run);

// Keeps the compiler from dropping stores into `memory` as unused.
inline void KeepStores(const void* memory) { asm volatile("" : : "r"(memory) : "memory"); }

}  // namespace pluckor::bench
