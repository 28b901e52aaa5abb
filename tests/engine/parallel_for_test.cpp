/*
 * Exercises ForEachInParallel with real threads: which thread runs the work, how a failure or a
 * refused thread ends a run, and how the progress callback can stop it. The work callbacks count
 * into atomics, since several threads may call them at once, and spend a little time on each index
 * so that threads overlap. The counts are read after the call has returned or thrown, which relies
 * on no worker outliving it.
 */
#include "archive/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <system_error>
#include <vector>

#include "archive/failure.h"

namespace pluckor {
namespace {

// Takes `time` by the steady clock: some systems' sleep_for (MinGW's) makes
// nothing of a wait below a millisecond.
void TakeTime(std::chrono::microseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

TEST(ForEachInParallel, RunsEveryIndexOnceAndUsesThreadsOnlyForEnoughOfThem) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{10}, std::size_t{400}}) {
    SCOPED_TRACE(count);
    // The vector value-initializes its atomics, so each count starts at 0.
    std::vector<std::atomic<int>> runs(count);
    std::mutex lock;
    std::set<std::thread::id> threads;
    ASSERT_TRUE(ForEachInParallel(count, 4, [&](std::size_t index) {
      ++runs[index];
      {
        // A std::set may not be changed by several threads at once, unlike the atomic counts.
        const std::lock_guard<std::mutex> hold(lock);
        threads.insert(std::this_thread::get_id());
      }
      // Without this the calling thread could finish all 400 indices before another had started,
      // and the check for more than one thread would fail.
      TakeTime(std::chrono::microseconds(100));
    }));
    for (std::size_t index = 0; index < count; ++index) EXPECT_EQ(runs[index], 1) << index;
    if (count == 400) {
      EXPECT_GT(threads.size(), 1u);
      EXPECT_LE(threads.size(), 4u);
    } else if (count > 0) {
      // Ten indices or fewer stay on the calling thread. With none the set is empty, hence the
      // check on count.
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
  }
}

// The calling thread working, and the calling thread only reporting.
const ParallelPlan kPlans[] = {{4, {}, 0, {}}, {4, std::chrono::milliseconds(1), 16, {}}};

TEST(ForEachInParallel, RethrowsTheLowestIndexThatThrewAfterEveryIndexBelowItRan) {
  for (const ParallelPlan& plan : kPlans) {
    SCOPED_TRACE(plan.reportEvery.count());
    std::vector<std::atomic<int>> runs(1000);
    try {
      // Index 310 throws while 300 is still taking its 20 ms, yet 300 must be the one rethrown.
      ForEachInParallel(1000, plan, [&](std::size_t index) {
        ++runs[index];
        // The later failure comes first in time.
        TakeTime(index == 300 ? std::chrono::microseconds(20000) : std::chrono::microseconds(20));
        if (index == 300 || index == 310) throw std::runtime_error(std::to_string(index));
      });
      FAIL() << "nothing thrown";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "300");
    }
    for (std::size_t index = 0; index <= 300; ++index) EXPECT_EQ(runs[index], 1) << index;
    int after = 0;
    for (std::size_t index = 301; index < 1000; ++index) after += runs[index];
    // 699 indices lie above 300 (301 to 999), so a sum below that shows some were never begun.
    EXPECT_LT(after, 699) << "indices went on being begun after the failure";
  }
}

TEST(ForEachInParallel, ARefusedThreadStopsTheRunJoinsTheOnesStartedAndSaysSo) {
  for (const ParallelPlan& base : kPlans) {
    SCOPED_TRACE(base.reportEvery.count());
    ParallelPlan plan = base;
    int starts = 0;
    // The first start gives a real thread and the second throws, so the run has exactly one to
    // join.
    plan.startThread = [&](std::function<void()> body) {
      if (++starts > 1) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::jthread(std::move(body));
    };
    std::atomic<int> running{0};
    std::atomic<int> ran{0};
    try {
      ForEachInParallel(1000, plan, [&](std::size_t) {
        ++running;
        TakeTime(std::chrono::microseconds(50));
        ++ran;
        --running;
      });
      FAIL() << "nothing thrown";
    } catch (const FailureError& error) {
      // Without reporting the calling thread is one of the four workers and 3 threads are asked
      // for; with reporting it does no work, so all 4 are.
      EXPECT_EQ(error.failure().reason, "the system started only 1 of " +
                                            std::string(plan.reportEvery.count() ? "4" : "3") +
                                            " threads: " + std::make_error_code(std::errc::resource_unavailable_try_again).message());
    }
    // Each call raises `running` and lowers it again, so anything but 0 means a call was still
    // under way.
    EXPECT_EQ(running, 0) << "a thread still works after the run returned";
    EXPECT_LT(ran, 1000) << "the run went on without the threads it asked for";
  }
}

TEST(ForEachInParallel, AReportingRunLetsOnlyItsLeadBeginBeforeItsFirstReport) {
  std::atomic<int> ran{0};
  std::vector<std::size_t> seen;
  const std::thread::id caller = std::this_thread::get_id();
  // Sixteen indices of 200 microseconds on eight threads are done long before the first report at
  // 50 ms. That report returns false, so none past the lead may begin.
  const bool finished = ForEachInParallel(
      1000, ParallelPlan{8, std::chrono::milliseconds(50), 16, {}},
      [&](std::size_t) {
        EXPECT_NE(std::this_thread::get_id(), caller);
        ++ran;
        TakeTime(std::chrono::microseconds(200));
      },
      [&](std::size_t done) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        // No lock is needed, as reports come on the calling thread alone.
        seen.push_back(done);
        return false;
      });
  EXPECT_FALSE(finished);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_LE(ran, 16);
}

TEST(ForEachInParallel, StopsBeginningIndicesWhenTheCallingThreadIsToldTo) {
  std::atomic<int> ran{0};
  std::vector<std::size_t> seen;
  const std::thread::id caller = std::this_thread::get_id();
  const bool finished = ForEachInParallel(
      1000, 4,
      [&](std::size_t) {
        ++ran;
        TakeTime(std::chrono::microseconds(50));
      },
      [&](std::size_t done) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        seen.push_back(done);
        // The run goes on until a report shows at least 100 done, which is why `ran` cannot end
        // below 100.
        return done < 100;
      });
  EXPECT_FALSE(finished);
  EXPECT_GE(ran, 100);
  EXPECT_LT(ran, 1000);
  ASSERT_FALSE(seen.empty());
  // Reports may skip counts but must never repeat one or go back.
  for (std::size_t k = 1; k < seen.size(); ++k) EXPECT_GT(seen[k], seen[k - 1]);
  // Told once all have finished, never: there is nothing left to stop.
  std::vector<std::size_t> told;
  EXPECT_TRUE(ForEachInParallel(5, 4, [](std::size_t) {}, [&](std::size_t done) {
    told.push_back(done);
    return true;
  }));
  // So few indices run on the calling thread, which reports after each one but the fifth.
  EXPECT_EQ(told, (std::vector<std::size_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace pluckor
