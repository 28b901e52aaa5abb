/*
 * Times steps by the steady clock, or takes the seconds that a step reports itself, and reduces
 * the samples to medians. `repetitions` must be at least 1, as a median needs a sample.
 */
#include "bench/timing.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace pluckor::bench {
namespace {

// `timedRun` wins over `run` when both are set; `prepare` may be empty and stays outside the
// measured time in either case.
double TimeOnce(const TimedStep& step) {
  if (step.prepare) step.prepare();
  if (step.timedRun) return step.timedRun();
  const auto start = std::chrono::steady_clock::now();
  step.run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's samples in order. Samples 4, 1, 2, 3 give 2.5, the
// mean of the middle two.
double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const std::size_t middle = samples.size() / 2;
  return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

}  // namespace

MedianPair MeasurePair(int repetitions, const TimedStep& operation, const TimedStep& baseline) {
  const std::vector<double> medians = MeasureInTurn(repetitions, {operation, baseline});
  return {medians[0], medians[1]};
}

std::vector<double> MeasureInTurn(int repetitions, const std::vector<TimedStep>& steps) {
  for (const TimedStep& step : steps) TimeOnce(step);
  std::vector<std::vector<double>> times(steps.size());
  for (int i = 0; i < repetitions; ++i) {
    for (std::size_t s = 0; s < steps.size(); ++s) times[s].push_back(TimeOnce(steps[s]));
  }
  std::vector<double> medians;
  for (const std::vector<double>& samples : times) medians.push_back(Median(samples));
  return medians;
}

double MeasureMedian(int repetitions, const TimedStep& step) {
  TimeOnce(step);
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) times.push_back(TimeOnce(step));
  return Median(times);
}

int CallsLasting(double seconds, const std::function<void()>& run) {
  int calls = 1;
  for (;;) {
    const double took = TimeOnce({{}, [&] {
                                    for (int i = 0; i < calls; ++i) run();
                                  }});
    // Doubling from 1, a run of 1 ms asked to last 10 ms gives 16 calls. The cap of 2^24 calls
    // ends the search for a run too short to reach `seconds`.
    if (took >= seconds || calls >= (1 << 24)) return calls;
    calls *= 2;
  }
}

}  // namespace pluckor::bench
