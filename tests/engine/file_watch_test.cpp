// The watch writes a file back only when it changed since the watch last
// saw it: a notification of a file whose identity is the same, such as the
// export's own write or a second notice of one save, imports nothing.

#include "commands/file_watch.h"

#include <gtest/gtest.h>

#include <chrono>

#include "commands/export_command.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/canned_archives.h"

namespace pluckor {
namespace {

using namespace std::chrono_literals;
using test_support::ReadFile;
using test_support::RecordingMessages;

TEST(FileWatch, ANoticeOfAFileThatDidNotChangeImportsNothing) {
  test_support::ScratchFolder folder;
  test_support::Scanned scanned = test_support::WriteAndScan(
      fixture::Build(fixture::SmallFixture(fixture::Layout::kCh)), fixture::Layout::kCh);
  RecordingMessages messages;
  ASSERT_FALSE(ExportSelected(scanned.list, {1}, scanned.archive, messages).failed());
  const std::string bmp = scanned.list.Row(1).text + ".bmp";
  FileWatch watch(ImageFormat::kBmp, {}, 10ms);
  watch.Add(scanned.list, {1});
  WatchClock::time_point now = WatchClock::now();
  const auto noticeAndTake = [&] {
    watch.Note(bmp, FileChange::kWritten, now);
    now += 1s;
    return watch.TakeSettled(now, scanned.archive, {});
  };

  const ByteArray archive = ReadFile("CH.PAC");
  EXPECT_TRUE(noticeAndTake().empty()) << "the file as the watch found it";
  ByteArray edited = ReadFile(bmp);
  edited.back() ^= 0x5A;
  test_support::WriteFile(bmp, edited);
  const std::vector<WatchEvent> saved = noticeAndTake();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved[0].written) << saved[0].line;
  const ByteArray written = ReadFile("CH.PAC");
  EXPECT_NE(written, archive);
  EXPECT_TRUE(noticeAndTake().empty()) << "the same save noticed twice";
  EXPECT_EQ(ReadFile("CH.PAC"), written);
}

}  // namespace
}  // namespace pluckor
