#include "commands/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pluckor {
namespace {

// What the workers share with the calling thread.
class Visit {
 public:
  Visit(std::size_t count, std::size_t lead, const std::function<void(std::size_t)>& visit)
      : count_(count), lead_(lead), visit_(visit), granted_(lead) {}

  void Work() {
    for (;;) {
      if (stop_.load(std::memory_order_relaxed)) break;
      const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
      if (index >= count_ || !AwaitGrant(index)) break;
      std::exception_ptr failure;
      try {
        visit_(index);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) Stop();
      const std::lock_guard lock(mutex_);
      ++finished_;
      if (failure && index < failedIndex_) {
        failedIndex_ = index;
        failure_ = failure;
      }
      changed_.notify_one();
    }
    const std::lock_guard lock(mutex_);
    ++workersDone_;
    changed_.notify_one();
  }

  struct State {
    std::size_t finished;
    bool allDone;
    bool failed;
  };

  // Waits until more rows finished than `seen`, or every worker is done.
  State WaitBeyond(std::size_t seen, int workers) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_ > seen || workersDone_ == workers; });
    return {finished_, workersDone_ == workers, failure_ != nullptr};
  }

  // Lets the workers begin rows up to `lead` beyond the `finished` ones.
  void Grant(std::size_t finished) {
    const std::lock_guard lock(mutex_);
    granted_ = finished + lead_;
    grantChanged_.notify_all();
  }

  void Stop() {
    const std::lock_guard lock(mutex_);
    stop_.store(true, std::memory_order_relaxed);
    grantChanged_.notify_all();
  }
  // Only once the workers are joined.
  void RethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // Waits until the calling thread lets row `index` begin; false when it
  // stopped the visit instead.
  bool AwaitGrant(std::size_t index) {
    std::unique_lock lock(mutex_);
    grantChanged_.wait(lock, [&] { return index < granted_ || stop_.load(std::memory_order_relaxed); });
    return !stop_.load(std::memory_order_relaxed);
  }

  const std::size_t count_;
  const std::size_t lead_;
  const std::function<void(std::size_t)>& visit_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable grantChanged_;
  std::size_t granted_;
  std::size_t finished_ = 0;
  int workersDone_ = 0;
  std::size_t failedIndex_ = static_cast<std::size_t>(-1);
  std::exception_ptr failure_;
};

}  // namespace

ParallelEnd VisitRowsInParallel(std::size_t count, int workers, Messages& messages,
                                const std::function<void(std::size_t index)>& visit) {
  workers = static_cast<int>(std::clamp<std::size_t>(count, 1, static_cast<std::size_t>(std::max(workers, 1))));
  // The rows begun run at most this far ahead of the rows that Progress has
  // heard of, so that a stop is heard within a few rows.
  Visit shared(count, 4 * static_cast<std::size_t>(workers), visit);
  std::vector<std::jthread> threads;
  threads.reserve(static_cast<std::size_t>(workers));
  for (int w = 0; w < workers; ++w) threads.emplace_back([&shared] { shared.Work(); });

  ParallelEnd end;
  std::size_t seen = 0;
  for (;;) {
    const Visit::State state = shared.WaitBeyond(seen, workers);
    if (state.allDone) break;
    seen = state.finished;
    if (!end.stopped && !state.failed && seen < count &&
        !messages.Progress(static_cast<int>(seen), static_cast<int>(count))) {
      end.stopped = true;
      shared.Stop();
    }
    if (!end.stopped) shared.Grant(seen);
  }
  threads.clear();
  shared.RethrowFailure();
  return end;
}

}  // namespace pluckor
