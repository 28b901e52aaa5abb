/*
 * Drives SaveSettler with invented times instead of real waiting: Note records what happened to a
 * file name, TakeSettled hands over the names that have been complete and quiet for 200 ms, and
 * NextDeadline tells when the next one will be. A completed save starts the wait, a newer one
 * restarts it, and a reopened or removed file calls it off.
 */
#include "commands/save_settler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pluckor {
namespace {

using namespace std::chrono_literals;

// Steps must be listed in rising time order, because the loop looks only at the next one.
struct Step {
  int atMs;
  FileChange change;
};

struct SettleCase {
  const char* what;
  std::vector<Step> steps;
  int takenAtMs;  // when the save is first taken, -1 for never (within 2 s)
};

// One name through a sequence of changes, asked every millisecond.
TEST(SaveSettler, TakesASaveOnceItIsCompleteAndQuiet) {
  const std::vector<SettleCase> cases = {
      {"closed after a write", {{0, FileChange::kWritten}}, 200},
      {"renamed onto the name", {{0, FileChange::kRenamedOnto}}, 200},
      {"written again before it settled", {{0, FileChange::kWritten}, {150, FileChange::kWritten}}, 350},
      {"reopened and still open", {{0, FileChange::kWritten}, {100, FileChange::kWriting}}, -1},
      {"written in two parts with a pause", {{0, FileChange::kWriting}, {900, FileChange::kWritten}}, 1100},
      {"removed before it settled", {{0, FileChange::kWritten}, {50, FileChange::kGone}}, -1},
      {"removed, then saved again", {{0, FileChange::kGone}, {30, FileChange::kRenamedOnto}}, 230},
  };
  for (const SettleCase& test : cases) {
    SaveSettler settler;
    const WatchClock::time_point start{};
    std::size_t next = 0;
    int taken = -1;
    int times = 0;
    for (int ms = 0; ms <= 2000; ++ms) {
      // Changes go in before the question for the same millisecond, so a write at 150 already
      // holds back a save due at 200 and moves it to 350.
      while (next < test.steps.size() && test.steps[next].atMs == ms) {
        settler.Note("3_face.png", test.steps[next].change, start + std::chrono::milliseconds(ms));
        ++next;
      }
      const std::vector<std::string> settled = settler.TakeSettled(start + std::chrono::milliseconds(ms));
      if (!settled.empty() && taken < 0) taken = ms;
      // Counting every name handed over catches a save that is taken a second time later in the
      // two seconds.
      times += static_cast<int>(settled.size());
    }
    EXPECT_EQ(taken, test.takenAtMs) << test.what;
    EXPECT_EQ(times, test.takenAtMs < 0 ? 0 : 1) << test.what;
    EXPECT_FALSE(settler.NextDeadline()) << test.what;
  }
}

TEST(SaveSettler, WakesForTheEarliestCompleteSave) {
  SaveSettler settler;
  const WatchClock::time_point start{};
  settler.Note("b.png", FileChange::kWritten, start + 50ms);
  settler.Note("a.png", FileChange::kWritten, start + 10ms);
  // A file still being written sets no deadline, so the earliest is a.png at 10 + 200 = 210 ms. By
  // 260 ms b.png, due at 250, is ready too.
  settler.Note("c.png", FileChange::kWriting, start);
  EXPECT_EQ(settler.NextDeadline(), start + 210ms);
  EXPECT_EQ(settler.TakeSettled(start + 260ms), (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_FALSE(settler.NextDeadline());
}

}  // namespace
}  // namespace pluckor
