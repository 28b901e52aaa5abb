// The system's notices of saves in a watched folder, on every system: a
// file written in place and a file renamed onto a watched name both wake the
// wait and start the settle time, a name not watched does not, and a wait
// with nothing to say comes back at its deadline.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/folder_notifications.h"
#include "archive/native_path.h"
#include "commands/file_watch.h"
#include "tests/support/scratch_folder.h"

namespace pluckor {
namespace {

using namespace std::chrono_literals;

const std::string kGame = "J\xC3\xB6rg's Mods";

class FolderNotificationsTest : public ::testing::Test {
 protected:
  FolderNotificationsTest() : watch_(ImageFormat::kBmp, kGame) {
    std::filesystem::create_directory(NativePath(kGame));
    PlainTextureList list;
    list.Append({"0_face", 654, 4096, 8, 8, 184, 16});
    watch_.Add(list, {1});
  }

  // Waits until the watch has a save to settle, or two seconds pass.
  bool NoticedWithin2s(FolderNotifications& notifications) {
    const auto deadline = WatchClock::now() + 2s;
    while (!watch_.NextDeadline() && WatchClock::now() < deadline) {
      if (notifications.Wait(deadline, watch_) == Wake::kStopped) return false;
    }
    return watch_.NextDeadline().has_value();
  }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(NativePath(JoinPath(kGame, name)), std::ios::binary) << text;
  }

  test_support::ScratchFolder scratch_;
  FileWatch watch_;
};

TEST_F(FolderNotificationsTest, AWriteInPlaceIsNoticed) {
  FolderNotifications notifications(kGame);
  Write("0_face.bmp", "saved");
  EXPECT_TRUE(NoticedWithin2s(notifications));
}

TEST_F(FolderNotificationsTest, ARenameOntoTheNameIsNoticed) {
  Write("editor-save.tmp", "saved");
  FolderNotifications notifications(kGame);
  std::filesystem::rename(NativePath(JoinPath(kGame, "editor-save.tmp")), NativePath(JoinPath(kGame, "0_face.bmp")));
  EXPECT_TRUE(NoticedWithin2s(notifications));
}

TEST_F(FolderNotificationsTest, OtherNamesAndQuietWaitsLeaveTheWatchIdle) {
  FolderNotifications notifications(kGame);
  Write("notes.txt", "not a row's file");
  const auto start = WatchClock::now();
  for (int k = 0; k < 3; ++k) notifications.Wait(start + 300ms, watch_);
  EXPECT_FALSE(watch_.NextDeadline().has_value());
  EXPECT_GE(WatchClock::now(), start + 300ms);
}

TEST_F(FolderNotificationsTest, AFolderThatIsNotThereIsRefusedWithTheReason) {
  EXPECT_THROW(FolderNotifications("no such folder"), std::runtime_error);
}

}  // namespace
}  // namespace pluckor
