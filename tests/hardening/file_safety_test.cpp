// The files the program writes are replaced whole or not at all, never
// through a symbolic link, and the files it reads are refused, at once, when
// they are not regular files.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/scan.h"
#include "commands/alpha_command.h"
#include "commands/command_rows.h"
#include "commands/report_command.h"
#include "commands/scan_command.h"
#include "tests/hardening/support.h"
#include "tests/support/archive_of.h"
#include "tests/support/small_disk.h"
#include "texture/bmp_header.h"

namespace pluckor::hardening {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Copies the characters and no terminating null, so a file can be compared with exactly the bytes
// of a literal.
ByteArray Bytes(const std::string& text) { return ByteArray(text.begin(), text.end()); }

PlainTextureList OneRow() {
  PlainTextureList list;
  list.Append({"0_face", 640, 16384, 32, 32, 568, 16});
  return list;
}

// A folder beside the working folder, standing for anywhere outside it.
class Outside {
 public:
  // The suffix is appended as text and not as a path component, so the folder is a sibling: with a
  // working folder /tmp/x it is /tmp/x-outside.
  Outside() : path_(fs::current_path().string() + "-outside") { fs::create_directories(path_); }
  ~Outside() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

using FileSafetyTest = InScratchDirectory;

TEST_F(FileSafetyTest, NewFilesReplaceASymbolicLinkInsteadOfFollowingIt) {
  const Outside outside;
  struct Case {
    const char* what;
    std::string target;
    std::optional<ByteArray> held;  // what the link's target holds, if it exists
  };
  const Case cases[] = {
      {"a file outside the folder", outside / "victim.bin", Bytes("someone else's file")},
      {"a dangling link outside the folder", outside / "new.bin", std::nullopt},
      {"the archive", (directory() / "CH.PAC").string(), Bytes("someone else's file")},
      // Compared through the link, it would be left as a link.
      {"a file holding the very bytes", outside / "same.bin", Bytes("exported")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The target is filled before the link to it exists. For the dangling case nothing is written,
    // so the link leads nowhere.
    if (c.held) file_access::WriteNew(c.target, *c.held);
    // create_symlink fails on a name that is taken, and the case before left a regular file here.
    // On the first pass there is nothing to remove, which fs::remove does not treat as an error.
    fs::remove("0_face.bmp");
    fs::create_symlink(c.target, "0_face.bmp");
    // kWritten is expected in the last case too, although its target already holds these bytes: a
    // link must be replaced, not judged by what it leads to.
    EXPECT_EQ(file_access::WriteNew("0_face.bmp", Bytes("exported")), file_access::WriteResult::kWritten);
    // symlink_status looks at the name itself. fs::status would follow a link that had stayed and
    // report its regular target.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("0_face.bmp")));
    EXPECT_EQ(file_access::ReadWhole("0_face.bmp"), Bytes("exported"));
    if (c.held) {
      EXPECT_EQ(file_access::ReadWhole(c.target), *c.held);
    } else {
      // Opening a dangling link for writing with O_CREAT creates its target, so the target's
      // absence shows that the link was not followed.
      EXPECT_FALSE(fs::exists(c.target));
    }
  }
}

TEST_F(FileSafetyTest, TheReportReplacesALinkNamedLikeIt) {
  const Outside outside;
  file_access::WriteNew(outside / "victim.txt", Bytes("keep me"));
  fs::create_symlink(outside / "victim.txt", "CH.PAC.txt");
  RecordingMessages messages;
  ASSERT_FALSE(Shown(messages, SaveListReport(OneRow(), "CH.PAC")).failed());
  EXPECT_EQ(file_access::ReadWhole(outside / "victim.txt"), Bytes("keep me"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("CH.PAC.txt")));
}

TEST_F(FileSafetyTest, AFileThatAlreadyHoldsTheBytesIsLeftUntouched) {
  file_access::WriteNew("same.bmp", Bytes("pixels"));
  struct stat before {};
  ASSERT_EQ(::stat("same.bmp", &before), 0);
  EXPECT_EQ(file_access::WriteNew("same.bmp", Bytes("pixels")), file_access::WriteResult::kUnchanged);
  struct stat after {};
  ASSERT_EQ(::stat("same.bmp", &after), 0);
  // Replacing the file would give it another inode, and rewriting it in place would keep the inode
  // but stamp a new modification time. The two checks together rule out both.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  // The new bytes have the same length and differ only in the last one, so a comparison of sizes
  // alone would wrongly report kUnchanged.
  EXPECT_EQ(file_access::WriteNew("same.bmp", Bytes("pixelz")), file_access::WriteResult::kWritten);
  EXPECT_EQ(file_access::ReadWhole("same.bmp"), Bytes("pixelz"));
}

TEST_F(FileSafetyTest, AReadOnlyReportIsLeftAsItWas) {
  file_access::WriteNew("CH.PAC.txt", Bytes("an older report"));
  RecordingMessages messages;
  // Renaming a new file over an old one needs write permission on the folder, not on the file. A
  // report replaced whole could therefore overwrite a read-only one, and this test pins that it is
  // refused instead. The guard is made after the file it names has been written.
  const ReadOnlyFile readOnly("CH.PAC.txt");
  const Outcome outcome = Shown(messages, SaveListReport(OneRow(), "CH.PAC"));
  EXPECT_EQ(outcome.message, "CH.PAC.txt: cannot write: Permission denied");
  EXPECT_EQ(file_access::ReadWhole("CH.PAC.txt"), Bytes("an older report"));
}

TEST_F(FileSafetyTest, AFullDiskLeavesTheOldFileWholeAndNoPartialFile) {
  const test_support::SmallDisk disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  RecordingMessages messages;
  ASSERT_FALSE(Shown(messages, SaveListReport(OneRow(), "CH.PAC")).failed());
  // The report is saved and read back while there is still room. It is the old file that the
  // failing save below must leave intact.
  const ByteArray report = file_access::ReadWhole("CH.PAC.txt");
  disk.Fill("filler");

  PlainTextureList many;
  // 2000 rows make a report much longer than the one-row report, so it needs space that the filler
  // has taken.
  for (int k = 0; k < 2000; ++k) many.Append({"0_tex" + std::to_string(k), 640, 16384, 32, 32, 568, 16});
  const Outcome outcome = Shown(messages, SaveListReport(many, "CH.PAC"));
  ASSERT_TRUE(outcome.failed());
  EXPECT_THAT(outcome.message, HasSubstr("CH.PAC.txt"));
  EXPECT_THAT(outcome.message, HasSubstr("No space left on device; the file was left as it was"));
  EXPECT_EQ(file_access::ReadWhole("CH.PAC.txt"), report);

  // 50,000 bytes are fewer than the disk's 65,536, so it is the filler that leaves no room. Here
  // there is no old file to keep, and the name must not appear at all.
  EXPECT_THROW(file_access::WriteNew("0_new.bmp", ByteArray(50'000, 7)), FailureError);
  EXPECT_FALSE(fs::exists("0_new.bmp"));
  // Listing the folder also finds a temporary file left under a name the test does not know. The
  // order of a directory listing is unspecified, hence the unordered match.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename());
  EXPECT_THAT(left, ::testing::UnorderedElementsAre("CH.PAC.txt", "filler"));
}

// Runs `command` and fails unless it returns within a second. A command that
// blocks on the FIFO `fifo` is let go by opening the FIFO both ways.
void ExpectQuick(const std::function<void()>& command, const std::string& fifo) {
  // std::launch::async forces a separate thread. A deferred call would not start until get(), and
  // would then block the test itself.
  std::future<void> done = std::async(std::launch::async, command);
  if (done.wait_for(1s) == std::future_status::timeout) {
    ADD_FAILURE() << "blocked on " << fifo;
    // On Linux, opening a FIFO for reading and writing does not block, and it gives a waiting open
    // the peer it lacks. After the close a reader finds no writer left and sees the end of the
    // file, so the command can return.
    const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  // Waits for the thread and rethrows what the command threw. Because of this wait, commands may
  // capture the caller's locals by reference.
  done.get();
}

TEST_F(FileSafetyTest, FilesThatAreNotRegularAreRefusedWithinASecond) {
  ASSERT_EQ(::mkfifo("fifo", 0666), 0);
  fs::create_directory("folder");
  // Unlike a write, a read follows the link, so the reason names the type of what it leads to.
  // /dev/zero never ends, so reading it whole would never finish.
  fs::create_symlink("/dev/zero", "device");
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {{"fifo", "is a FIFO, not a regular file"},
                        {"folder", "is a directory, not a regular file"},
                        {"device", "is a character device, not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = std::string(c.name) + ": " + c.reason;
    ExpectQuick([&] {
      try {
        file_access::ReadWhole(c.name);
        // ADD_FAILURE lets the lambda go on to the second read, where FAIL would return from it.
        ADD_FAILURE() << "read whole";
      } catch (const FailureError& error) {
        EXPECT_EQ(std::string(error.what()), expected);
      }
      try {
        file_access::ReadStart(c.name, 54);
        ADD_FAILURE() << "read the start";
      } catch (const FailureError& error) {
        EXPECT_EQ(std::string(error.what()), expected);
      }
    }, "fifo");
  }
}

TEST_F(FileSafetyTest, NoCommandBlocksOnAFifoNamedLikeItsFile) {
  const fixture::BuiltArchive built = WriteSmallArchive(fixture::Layout::kCh);
  PlainTextureList list;
  ArchiveBytes archive;
  // The scan is made while CH.PAC is still a regular file, because Change Alpha below needs the
  // rows and the archive of a successful scan.
  ASSERT_FALSE(ScanArchive("CH.PAC", list, archive).failed());
  RecordingMessages messages;

  // mkfifo fails on an existing name, so the archive is moved away first.
  fs::rename("CH.PAC", "CH.PAC.real");
  ASSERT_EQ(::mkfifo("CH.PAC", 0666), 0);
  ExpectQuick([&] {
    PlainTextureList rows;
    ArchiveBytes scanned;
    // A new scan reports the type of the file, while Change Alpha, which works from the earlier
    // scan, reports that the archive has changed.
    EXPECT_THAT(ScanArchive("CH.PAC", rows, scanned).message, HasSubstr("CH.PAC: is a FIFO, not a regular file"));
    EXPECT_THAT(Shown(messages, ChangePaletteAlpha(list, AllRows(list), "10", archive, messages)).message,
                HasSubstr("CH.PAC changed on disk since it was listed"));
  }, "CH.PAC");

  ASSERT_EQ(::mkfifo(kBmpHeaderTemplate.c_str(), 0666), 0);
  ExpectQuick([&] {
    EXPECT_THROW(HeaderTemplates().For(256), FailureError);
  }, kBmpHeaderTemplate);

  // A FIFO named like the report is refused, and stays.
  ASSERT_EQ(::mkfifo("CH.PAC.txt", 0666), 0);
  ExpectQuick([&] {
    EXPECT_EQ(Shown(messages, SaveListReport(list, "CH.PAC")).message,
              "CH.PAC.txt: is a FIFO, not a regular file; nothing was written");
  }, "CH.PAC.txt");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status("CH.PAC.txt")));
}

TEST_F(FileSafetyTest, HeaderTemplatesAreReadOnlyAsFarAsTheirHeader) {
  // 64 GiB on paper, nothing on disk: reading it whole could not succeed.
  file_access::WriteNew(kBmpHeaderTemplate, BuiltInHeaderTemplate(256));
  // Growing the file adds a hole that reads as zeros after the template's own bytes, so the header
  // is still the built-in one. The cast comes before the shift because 64 << 30 does not fit in a
  // 32-bit int.
  fs::resize_file(kBmpHeaderTemplate, std::uintmax_t{64} << 30);
  EXPECT_EQ(HeaderTemplates().For(256), BuiltInHeaderTemplate(256));
}

}  // namespace
}  // namespace pluckor::hardening
