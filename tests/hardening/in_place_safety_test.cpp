// An in-place command writes only into the archive that Get Textures read,
// one writer at a time, and a command that fails leaves the archive as it
// was, whatever stops it: a change on disk, another writer, a full disk. The
// preview and the export read nothing from an archive changed since either.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_lock.h"
#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/in_place_write.h"
#include "archive/scan.h"
#include "commands/alpha_command.h"
#include "commands/command_rows.h"
#include "commands/export_command.h"
#include "commands/import_command.h"
#include "commands/preview_command.h"
#include "commands/scan_command.h"
#include "tests/hardening/support.h"
#include "tests/support/archive_of.h"
#include "tests/support/files.h"
#include "tests/support/small_disk.h"
#include "texture/preview_pixels.h"

namespace pluckor::hardening {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Each test starts with a small CH.PAC in its own folder and with list_ and archive_ taken from a
// scan of it. A test that changes the file afterwards makes archive_ out of date on purpose.
class InPlaceSafetyTest : public InScratchDirectory {
 protected:
  void SetUp() override {
    // The base class goes first, since the archive is written under a relative name and has to
    // land in the scratch folder. If the scan fails, the fatal assertion keeps the test body from
    // running.
    InScratchDirectory::SetUp();
    built_ = WriteSmallArchive(fixture::Layout::kCh);
    ASSERT_FALSE(ScanArchive("CH.PAC", list_, archive_).failed());
  }

  Outcome ChangeAlpha() {
    return Shown(messages_, ChangePaletteAlpha(list_, AllRows(list_), "10", archive_, messages_));
  }

  fixture::BuiltArchive built_;
  PlainTextureList list_;
  ArchiveBytes archive_;
  RecordingMessages messages_;
};

// CH.PAC of a mebibyte of zeros, taken as a scan of it.
ArchiveBytes ZeroedArchive() {
  // ftruncate lengthens the empty file to 1,048,576 bytes without writing any, so on a file system
  // with sparse files it takes almost no space. That is how a mebibyte fits on the disks of 64 and
  // 512 KiB below, and why writing into it can run out of space.
  const int archive = ::open("CH.PAC", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  const bool made = archive >= 0 && ::ftruncate(archive, 1 << 20) == 0;
  if (archive >= 0) ::close(archive);
  if (!made) throw std::runtime_error("cannot make CH.PAC");
  return test_support::ArchiveOf("CH.PAC");
}

void SetModified(const std::string& path, std::chrono::seconds later) {
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The access time is kept and the modification time moves by whole seconds, so the difference
  // does not depend on how finely the clock ticks. The contents stay the same.
  const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + later.count(), info.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Another program writes into the file without changing its size and sets
// its times back, as `touch -r` does: only the change time shows it.
void RewriteKeepingTimes(const std::string& path) {
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The clock that stamps files ticks in milliseconds.
  std::this_thread::sleep_for(20ms);
  test_support::OverwriteFile(path, 3000, ByteArray(100, 0x77));
  // The times are put back after the write, which would otherwise stamp a new modification time.
  // utimensat itself moves the change time to the present, and no call can set that back.
  const timespec times[2] = {info.st_atim, info.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(InPlaceSafetyTest, AnArchiveChangedOnDiskSinceTheScanIsRefused) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"replaced by another file",
       [] {
         // The copy has the same bytes and the same size but is another file with its own inode.
         // The rename puts it under the archive's name in one step.
         fs::copy_file("CH.PAC", "copy");
         fs::rename("copy", "CH.PAC");
       }},
      {"written again by another program", [] { SetModified("CH.PAC", 5s); }},
      {"rewritten in place, same size, its modification time set back", [] { RewriteKeepingTimes("CH.PAC"); }},
      {"cut short", [] { fs::resize_file("CH.PAC", fs::file_size("CH.PAC") - 1); }},
      {"cut inside the records", [] { fs::resize_file("CH.PAC", fs::file_size("CH.PAC") / 2); }},
      {"grown", [] { fs::resize_file("CH.PAC", fs::file_size("CH.PAC") + 1); }},
  };
  const std::string kChanged = "CH.PAC changed on disk since it was listed";
  // The pane starts out white and is shared by all the cases, so a preview that painted its corner
  // would show in the check that ends each case.
  PixelSurface pane(441, 393, 0xFFFFFF);
  struct Command {
    const char* name;
    std::function<Outcome()> run;
    std::string message;
  };
  const Command commands[] = {
      {"Change Alpha", [&] { return ChangeAlpha(); }, "Error!\n" + kChanged},
      {"Import", [&] { return Shown(messages_, ImportSelected(list_, AllRows(list_), archive_, messages_)); },
       kChanged},
      {"Export", [&] { return Shown(messages_, ExportSelected(list_, AllRows(list_), archive_, messages_)); },
       kChanged},
      {"Preview", [&] { return PreviewRow(list_.Row(1), archive_, pane); }, kChanged},
  };
  for (const Case& c : cases) {
    // Each case begins again from the original bytes, and archive_ is taken anew because the
    // rewritten file has a new identity. list_ can stay, since the same bytes give the same rows.
    file_access::WriteNew("CH.PAC", built_.bytes);
    archive_ = test_support::ArchiveOf("CH.PAC");
    // Exporting before the change gives Import bitmaps to read and gives Export files it could
    // overwrite. The time noted below shows whether a refused command touched one of them.
    ASSERT_FALSE(Shown(messages_, ExportSelected(list_, AllRows(list_), archive_, messages_)).failed());
    const fs::path bmp = list_.Row(1).text + ".bmp";
    const fs::file_time_type exported = fs::last_write_time(bmp);
    c.change();
    // Read after the change, because a refused command must leave the archive as the other program
    // made it, not bring back the scanned bytes.
    const ByteArray changed = file_access::ReadWhole("CH.PAC");
    for (const Command& command : commands) {
      SCOPED_TRACE(std::string(c.what) + ", " + command.name);
      // Emptied before each command, so that a message from the export above or from an earlier
      // command is not counted against this one.
      messages_.informed.clear();
      const Outcome outcome = command.run();
      EXPECT_EQ(outcome.message, command.message);
      EXPECT_TRUE(messages_.informed.empty());
      EXPECT_EQ(file_access::ReadWhole("CH.PAC"), changed);
      EXPECT_EQ(fs::last_write_time(bmp), exported);
      EXPECT_FALSE(fs::exists("CH.PAC.undo"));
    }
    EXPECT_EQ(pane.Pixel(0, 0), 0xFFFFFFu) << c.what << ": the preview painted";
  }
}

// Holds the archive's lock as another copy of the program would.
class OtherWriter {
 public:
  // A flock lock belongs to the open file description, not to the process. This separate open
  // therefore conflicts with the command's own even within one process, and can stand for another
  // program.
  OtherWriter() : fd_(::open("CH.PAC", O_RDWR | O_CLOEXEC)) { EXPECT_EQ(::flock(fd_, LOCK_EX), 0); }
  ~OtherWriter() { Finish(); }
  void Finish() {
    // Closing the only descriptor of this open releases the lock. The -1 makes the destructor's
    // second call do nothing, where closing the old number again could hit a descriptor opened
    // since.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST_F(InPlaceSafetyTest, ASecondWriterWaitsForTheFirstAndIsRefusedWhenItTakesTooLong) {
  // The first writer below lets go after 100 ms, well within this wait. The second holds the lock
  // for longer than the wait, so the command has to give up.
  const ScopedArchiveLockWait wait(300ms);
  {
    OtherWriter other;
    std::thread finishing([&] {
      std::this_thread::sleep_for(100ms);
      other.Finish();
    });
    EXPECT_FALSE(ChangeAlpha().failed()) << "waited for the other writer";
    // The thread uses `other` by reference, so it is joined before the scope destroys that object.
    // Destroying a thread that was not joined would end the program.
    finishing.join();
  }
  const ByteArray written = file_access::ReadWhole("CH.PAC");
  OtherWriter other;
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = ChangeAlpha();
  // Only a lower bound is checked: it shows that the command waited its full time, while a busy
  // machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_THAT(outcome.message, StartsWith("Error!\nCH.PAC: another command is writing into it"));
  EXPECT_EQ(file_access::ReadWhole("CH.PAC"), written);
}

TEST_F(InPlaceSafetyTest, TheJournalIsNeverReachedThroughALink) {
  // The name is a sibling of the scratch folder, so the test removes the file itself at the end.
  // The checks in between are EXPECT, which do not return early, so that the removal is reached.
  const std::string outside = directory().string() + "-journal";
  file_access::WriteNew(outside, {1, 2, 3});
  fs::create_symlink(outside, "CH.PAC.undo");
  const Outcome outcome = ChangeAlpha();
  EXPECT_EQ(outcome.message,
            "Error!\nCH.PAC.undo: is a symbolic link, not a regular file; nothing was written into CH.PAC");
  EXPECT_EQ(file_access::ReadWhole(outside), (ByteArray{1, 2, 3}));
  EXPECT_EQ(file_access::ReadWhole("CH.PAC"), built_.bytes);
  fs::remove(outside);
}

// A sparse archive on a nearly full disk: the journal fits, the archive's
// unallocated ranges do not all fit, and a write fails halfway through.
TEST(InPlaceWrite, RangesThatOverlapAnyEarlierOneAreRefusedBeforeAByteIsWritten) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;  // offset, length
    const char* refusal;  // empty: written
  };
  // A range ends before offset plus length: 100 bytes at 4096 cover 4096 to 4195, so a range at
  // 4196 only touches it and one at 4195 shares a byte. In the third case the row just before 4150
  // is empty, and the overlap is with the row before that, so comparing neighbours would not find
  // it. In the fourth, the row at 4100 is refused before 4150 matters. An empty range overlaps
  // nothing.
  const Case cases[] = {
      {"touching", {{4096, 100}, {4196, 10}}, ""},
      {"one byte over", {{4096, 100}, {4195, 10}}, "CH.PAC: at byte 4195: row 0_r1: its bytes overlap those of row 0_r0"},
      {"inside a long one past a short one",
       {{4096, 100}, {4100, 0}, {4150, 10}},
       "CH.PAC: at byte 4150: row 0_r2: its bytes overlap those of row 0_r0"},
      {"inside a long one past a shorter one that lies in it",
       {{4096, 100}, {4100, 4}, {4150, 10}},
       "CH.PAC: at byte 4100: row 0_r1: its bytes overlap those of row 0_r0"},
      {"an empty one inside another", {{4096, 100}, {4100, 0}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so that a journal left by a case that was written cannot be
    // taken for one left by a refusal.
    test_support::ScratchFolder folder;
    file_access::WriteNew("CH.PAC", ByteArray(8192, 0));
    ArchiveBytes scanned = test_support::ArchiveOf("CH.PAC");
    std::vector<RecordPatch> patches;
    for (const auto& [offset, length] : c.ranges) {
      // The name uses the size before the patch is added, so the first range becomes 0_r0 and the
      // numbers match those in the refusals.
      patches.push_back({"0_r" + std::to_string(patches.size()), offset, ByteArray(static_cast<std::size_t>(length), 0xAB)});
    }
    std::string refusal;
    try {
      WriteRecordPatches(scanned, "import", patches);
    } catch (const FailureError& error) {
      refusal = error.what();
    }
    if (*c.refusal == 0) {
      EXPECT_EQ(refusal, "");
      // The checks below are for refusals only; in the other cases the archive may rightly have
      // changed.
      continue;
    }
    EXPECT_EQ(refusal, std::string(c.refusal) + "; nothing was written");
    EXPECT_EQ(file_access::ReadWhole("CH.PAC"), ByteArray(8192, 0));
    EXPECT_FALSE(fs::exists("CH.PAC.undo"));
  }
}

TEST(InPlaceOnAFullDisk, AWriteThatFailsMidwayPutsBackWhatWasWritten) {
  test_support::ScratchFolder folder;
  const test_support::SmallDisk disk(512 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  constexpr std::int64_t kRecord = 100 * 1024;
  ArchiveBytes scanned = ZeroedArchive();
  std::vector<RecordPatch> patches;
  // The records start at 0, 300 and 600 KiB, with unallocated gaps between them. A journal of
  // their 300 KiB of old bytes leaves at most 212 of the disk's 512 KiB, so two records of 100 KiB
  // fit and the third runs out of space partway.
  for (int k = 0; k < 3; ++k) patches.push_back({"0_row" + std::to_string(k), 3 * kRecord * k, ByteArray(kRecord, 0xAB)});

  try {
    WriteRecordPatches(scanned, "import", patches);
    FAIL() << "the disk did not fill up";
  } catch (const FailureError& error) {
    EXPECT_THAT(error.what(), HasSubstr("row 0_row2: cannot write: No space left on device"));
    EXPECT_EQ(error.failure().file, "CH.PAC");
    // Fatal, because the next line dereferences the position.
    ASSERT_TRUE(error.failure().position.has_value());
    // The third record starts at 6 * kRecord, byte 614,400. A position past that shows that part
    // of the record had been written, so a half-written record has to be put back as well as the
    // two whole ones.
    EXPECT_GT(*error.failure().position, 6 * kRecord);
    EXPECT_THAT(error.what(), HasSubstr("nothing was changed: what the command had written was put back"));
  }
  EXPECT_EQ(file_access::ReadWhole("CH.PAC"), ByteArray(1 << 20, 0));
  EXPECT_FALSE(fs::exists("CH.PAC.undo"));
  // Writing and putting back both move the file's times. Unless `scanned` is given the new
  // identity, the next command would be refused as if another program had changed the archive.
  EXPECT_EQ(scanned.identity, file_access::IdentityOf("CH.PAC")) << "the next command need not scan again";
}

TEST(InPlaceOnAFullDisk, AJournalThatDoesNotFitStopsBeforeTheArchiveAndLeavesTheJournalAsItWas) {
  for (const bool journalBefore : {false, true}) {
    SCOPED_TRACE(journalBefore ? "a journal of one command before" : "no journal before");
    test_support::ScratchFolder folder;
    const test_support::SmallDisk disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    ArchiveBytes scanned = ZeroedArchive();
    ByteArray expected(1 << 20, 0);
    if (journalBefore) {
      // This small command succeeds and leaves a journal, and the same ten bytes, 100 to 109, are
      // set in `expected`. The failing command that follows must keep both its change and its
      // journal.
      WriteRecordPatches(scanned, "alpha", {{"0_small", 100, ByteArray(10, 0x11)}});
      std::fill(expected.begin() + 100, expected.begin() + 110, 0x11);
    }
    const std::optional<ByteArray> journal =
        journalBefore ? std::optional(file_access::ReadWhole("CH.PAC.undo")) : std::nullopt;
    try {
      // The journal for 200 KiB cannot fit on a disk of 64 KiB, so the command stops before it
      // reaches the archive.
      WriteRecordPatches(scanned, "alpha", {{"0_row", 4096, ByteArray(200 * 1024, 0xCD)}});
      FAIL() << "the journal fitted";
    } catch (const FailureError& error) {
      EXPECT_THAT(error.what(), StartsWith("CH.PAC.undo: "));
      EXPECT_THAT(error.what(), HasSubstr("No space left on device; nothing was written into CH.PAC"));
    }
    EXPECT_EQ(file_access::ReadWhole("CH.PAC"), expected);
    if (journal) {
      // The comparison is of every byte, so a part of the new entry left at the end of the old
      // journal would show. A journal that the refused command created itself must be gone
      // instead.
      EXPECT_EQ(file_access::ReadWhole("CH.PAC.undo"), *journal);
    } else {
      EXPECT_FALSE(fs::exists("CH.PAC.undo")) << "the refused command left the journal it created";
    }
  }
}

// A disk so full that the journal's first bytes do not fit.
TEST(InPlaceOnAFullDisk, AJournalThatCannotBeginStopsBeforeTheArchiveAndLeavesNoJournal) {
  test_support::ScratchFolder folder;
  const test_support::SmallDisk disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  // Made before the disk is filled, as creating a file may itself need space.
  ArchiveBytes scanned = ZeroedArchive();
  const int filler = ::open("filler", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  const ByteArray page(4096, 1);
  // A write that only partly fits returns a positive count and the loop tries again, so the space
  // left after the last whole page is used too. It ends when a write fails.
  while (::write(filler, page.data(), page.size()) > 0) {
  }
  ::close(filler);
  try {
    // The patch is only ten bytes, so it is the full disk and not the size of the record that
    // stops the journal.
    WriteRecordPatches(scanned, "alpha", {{"0_row", 4096, ByteArray(10, 0xCD)}});
    FAIL() << "the journal began";
  } catch (const FailureError& error) {
    EXPECT_THAT(error.what(), StartsWith("CH.PAC.undo: "));
    EXPECT_THAT(error.what(), HasSubstr("No space left on device; nothing was written into CH.PAC"));
  }
  EXPECT_EQ(file_access::ReadWhole("CH.PAC"), ByteArray(1 << 20, 0));
  EXPECT_FALSE(fs::exists("CH.PAC.undo"));
}

}  // namespace
}  // namespace pluckor::hardening
