// The window words a failure in its own terms: an archive changed since it
// was listed is listed again by Get Textures, which the commands below the
// window never name.

#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "archive/archive_bytes.h"
#include "tests/support/recording_messages.h"
#include "ui/command_runner.h"

namespace pluckor {
namespace {

TEST(CommandRunner, AddsTheWindowsAdviceToAnArchiveChangedOnDiskAndToNothingElse) {
  QWidget window;
  test_support::RecordingMessages messages;
  CommandRunner runner(messages, &window);
  const struct {
    Failure failure;
    const char* message;
  } cases[] = {
      {ChangedOnDisk("CH.PAC").failure(), "Error!\nCH.PAC changed on disk since it was listed: pick Get Textures again"},
      {{"CH.PAC", 40, "cannot read"}, "Error!\nCH.PAC: at byte 40: cannot read"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = runner.Execute([&](Messages&) { return Outcome::Failed(std::vector<Failure>{c.failure}, "Error!"); });
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_TRUE(outcome.failed());
  }
}

}  // namespace
}  // namespace pluckor
