#include "archive/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <vector>

#include "archive/failure.h"

namespace pluckor {
namespace {

// Below this many indices for each thread, starting one costs more than it
// saves, when the calling thread could run them itself.
constexpr std::size_t kIndicesPerThread = 16;

// What the threads of one run share.
class Run {
 public:
  Run(std::size_t count, std::size_t lead, const std::function<void(std::size_t)>& work)
      : count_(count), work_(work), granted_(lead == 0 ? count : lead) {}

  // Runs indices until none is left or the run halts. The calling thread
  // passes `between`, when it has one.
  void Work(const std::function<bool(std::size_t)>* between) {
    for (;;) {
      const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
      if (index >= count_ || !AwaitGrant(index)) return;
      try {
        work_(index);
      } catch (...) {
        Fail(index, std::current_exception());
        return;
      }
      const std::size_t done = finished_.fetch_add(1, std::memory_order_acq_rel) + 1;
      if (!between || done >= count_) continue;
      try {
        if (!(*between)(done)) Halt(true);
      } catch (...) {
        Halt(false);
        Fail(index, std::current_exception());
        return;
      }
    }
  }

  // A worker thread's whole life.
  void Worker() {
    Work(nullptr);
    const std::lock_guard lock(mutex_);
    ++workersDone_;
    changed_.notify_all();
  }

  // Waits up to `interval`, or until `workers` are done; gives whether they are.
  bool WaitForWorkers(std::chrono::milliseconds interval, std::size_t workers) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, interval, [&] { return workersDone_ == workers; });
  }

  // Lets the workers begin every index.
  void GrantAll() {
    if (granted_.load(std::memory_order_relaxed) >= count_) return;
    const std::lock_guard lock(mutex_);
    granted_.store(count_, std::memory_order_release);
    changed_.notify_all();
  }

  // No further index begins; `stopped` when the calling thread asked.
  void Halt(bool stopped) {
    const std::lock_guard lock(mutex_);
    stopped_ = stopped_ || stopped;
    halt_.store(true, std::memory_order_release);
    changed_.notify_all();
  }

  // Whether the run stopped or an index failed.
  bool halted() const {
    return halt_.load(std::memory_order_acquire) || failedBelow_.load(std::memory_order_acquire) < count_;
  }
  std::size_t finished() const { return finished_.load(std::memory_order_acquire); }

  // Only once the threads are joined.
  bool Finish() const {
    if (failure_) std::rethrow_exception(failure_);
    return !stopped_;
  }

  // The failure of index `index`, or of the calling thread's `between` at
  // index `count`, which halts the run as well. Indices below the lowest
  // failure still run, as a loop in index order would have run them first.
  void Fail(std::size_t index, std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    if (!failure_ || index < failedIndex_) {
      failedIndex_ = index;
      failure_ = std::move(failure);
    }
    if (index >= count_) halt_.store(true, std::memory_order_release);
    failedBelow_.store(std::min(failedIndex_, count_), std::memory_order_release);
    changed_.notify_all();
  }

 private:
  // Whether index `index` may still begin: the run was not stopped, and no
  // index below it or at it failed.
  bool MayBegin(std::size_t index) const {
    return !halt_.load(std::memory_order_acquire) && index < failedBelow_.load(std::memory_order_acquire);
  }

  // Waits until index `index` may begin; false when it may not begin at all.
  bool AwaitGrant(std::size_t index) {
    if (index < granted_.load(std::memory_order_acquire)) return MayBegin(index);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return index < granted_.load(std::memory_order_relaxed) || !MayBegin(index); });
    return MayBegin(index);
  }

  const std::size_t count_;
  const std::function<void(std::size_t)>& work_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> finished_{0};
  std::atomic<std::size_t> granted_;
  std::atomic<bool> halt_{false};  // stopped: no index begins
  // No index from the lowest failure on begins.
  std::atomic<std::size_t> failedBelow_{std::numeric_limits<std::size_t>::max()};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t workersDone_ = 0;
  bool stopped_ = false;
  std::size_t failedIndex_ = 0;
  std::exception_ptr failure_;
};

// Starts `wanted` workers of `run`. When the system refuses one, the run
// halts, the ones started are joined, and the refusal is thrown.
std::vector<std::jthread> StartWorkers(Run& run, std::size_t wanted, const ThreadStarter& start) {
  std::vector<std::jthread> threads;
  threads.reserve(wanted);
  try {
    for (std::size_t k = 0; k < wanted; ++k) {
      std::function<void()> worker = [&run] { run.Worker(); };
      threads.push_back(start ? start(std::move(worker)) : std::jthread(std::move(worker)));
    }
  } catch (const std::system_error& error) {
    const std::size_t started = threads.size();
    run.Halt(false);
    threads.clear();
    throw Refusal("the system started only " + std::to_string(started) + " of " + std::to_string(wanted) +
                  " threads: " + error.code().message());
  }
  return threads;
}

}  // namespace

bool ForEachInParallel(std::size_t count, const ParallelPlan& plan, const std::function<void(std::size_t index)>& work,
                       const std::function<bool(std::size_t done)>& between) {
  const auto threads = static_cast<std::size_t>(std::max(plan.threads, 1));
  if (plan.reportEvery.count() <= 0) {
    Run run(count, 0, work);
    {
      const std::vector<std::jthread> helpers =
          StartWorkers(run, std::min(threads - 1, count / kIndicesPerThread), plan.startThread);
      run.Work(between ? &between : nullptr);
    }  // joins the helpers
    return run.Finish();
  }

  Run run(count, plan.lead, work);
  const std::size_t workers = std::clamp<std::size_t>(count, 1, threads);
  {
    const std::vector<std::jthread> started = StartWorkers(run, workers, plan.startThread);
    std::size_t seen = 0;
    while (!run.WaitForWorkers(plan.reportEvery, workers)) {
      if (run.halted()) continue;  // the workers finish the indices under way
      const std::size_t finished = run.finished();
      try {
        if (finished > seen && finished < count && between && !between(finished)) {
          run.Halt(true);
          continue;
        }
      } catch (...) {
        run.Fail(count, std::current_exception());
        continue;
      }
      run.GrantAll();
      seen = finished;
    }
  }
  return run.Finish();
}

}  // namespace pluckor
