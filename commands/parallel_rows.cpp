#include "commands/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pluckor {
namespace {

using namespace std::chrono_literals;

// How often the calling thread looks at the rows finished and reports them.
// The workers never wait for it to wake, unless they run out of rows it let
// them begin.
constexpr auto kReportInterval = 10ms;
// The rows that may begin before the first report, so that a stop asked for
// at once is heard within a few rows. After it, every worker checks for a
// stop before each row it begins.
constexpr std::size_t kFirstLead = 16;

// What the workers share with the calling thread.
class Visit {
 public:
  Visit(std::size_t count, int workers, const std::function<void(std::size_t)>& visit)
      : count_(count), workers_(workers), visit_(visit) {}

  void Work() {
    for (;;) {
      const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
      if (index >= count_ || !AwaitGrant(index)) break;
      try {
        visit_(index);
      } catch (...) {
        Fail(index, std::current_exception());
      }
      finished_.fetch_add(1, std::memory_order_release);
    }
    const std::lock_guard lock(mutex_);
    ++workersDone_;
    changed_.notify_all();
  }

  // Waits up to the report interval, or until every worker is done; gives
  // whether they are.
  bool WaitForReport() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kReportInterval, [&] { return workersDone_ == workers_; });
  }

  std::size_t finished() const { return finished_.load(std::memory_order_acquire); }
  bool stopped() const { return stop_.load(std::memory_order_acquire); }

  // Lets the workers begin every row.
  void GrantAll() {
    if (granted_.load(std::memory_order_relaxed) >= count_) return;
    const std::lock_guard lock(mutex_);
    granted_.store(count_, std::memory_order_release);
    changed_.notify_all();
  }

  void Stop() {
    const std::lock_guard lock(mutex_);
    stop_.store(true, std::memory_order_release);
    changed_.notify_all();
  }

  // Only once the workers are joined.
  void RethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // Waits until the calling thread lets row `index` begin; false when the
  // visit stopped instead.
  bool AwaitGrant(std::size_t index) {
    if (stopped()) return false;
    if (index < granted_.load(std::memory_order_acquire)) return true;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return index < granted_.load(std::memory_order_relaxed) || stopped(); });
    return !stopped();
  }

  void Fail(std::size_t index, std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    stop_.store(true, std::memory_order_release);
    if (!failure_ || index < failedIndex_) {
      failedIndex_ = index;
      failure_ = std::move(failure);
    }
    changed_.notify_all();
  }

  const std::size_t count_;
  const int workers_;
  const std::function<void(std::size_t)>& visit_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> finished_{0};
  std::atomic<std::size_t> granted_{kFirstLead};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  int workersDone_ = 0;
  std::size_t failedIndex_ = 0;
  std::exception_ptr failure_;
};

}  // namespace

ParallelEnd VisitRowsInParallel(std::size_t count, int workers, Messages& messages,
                                const std::function<void(std::size_t index)>& visit) {
  workers = static_cast<int>(std::clamp<std::size_t>(count, 1, static_cast<std::size_t>(std::max(workers, 1))));
  Visit shared(count, workers, visit);
  std::vector<std::jthread> threads;
  threads.reserve(static_cast<std::size_t>(workers));
  for (int w = 0; w < workers; ++w) threads.emplace_back([&shared] { shared.Work(); });

  ParallelEnd end;
  std::size_t seen = 0;
  while (!shared.WaitForReport()) {
    if (shared.stopped()) continue;  // the workers finish the rows under way
    const std::size_t finished = shared.finished();
    if (finished > seen && finished < count &&
        !messages.Progress(static_cast<int>(finished), static_cast<int>(count))) {
      end.stopped = true;
      shared.Stop();
      continue;
    }
    shared.GrantAll();
    seen = finished;
  }
  threads.clear();
  shared.RethrowFailure();
  return end;
}

}  // namespace pluckor
