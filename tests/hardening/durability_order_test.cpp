// The order in which the in-place writer and undo reach the disk, seen
// through the system-call seam: the journal holds the old bytes durably
// before the archive is written, the archive is durable before its entry is
// marked finished, undo marks the entry before it writes, the archive's
// identity is checked under an exclusive lock. And a kill at any system call
// of a command or of its undo leaves files from which undo gives back the
// original bytes.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/failure.h"
#include "archive/in_place_write.h"
#include "archive/journal_format.h"
#include "archive/undo.h"
#include "commands/alpha_command.h"
#include "commands/command_rows.h"
#include "commands/scan_command.h"
#include "commands/undo_command.h"
#include "tests/hardening/support.h"
#include "tests/support/archive_of.h"
#include "tests/support/files.h"
#include "tests/support/recording_system_calls.h"

namespace pluckor::hardening {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using test_support::Killed;
using test_support::ReadFile;
using test_support::RecordingSystemCalls;
using Call = RecordingSystemCalls::Call;

const std::string kArchive = "CH.PAC";
const std::string kJournal = "CH.PAC.undo";

bool IsArchiveWrite(const Call& call) { return call.name == "pwrite" && call.path == kArchive; }
bool IsJournalSync(const Call& call) { return call.name == "fsync" && call.path == kJournal; }
// The rewrite of an entry's state in place, never at the journal's start.
bool IsStateWrite(const Call& call) {
  return call.name == "pwrite" && call.path == kJournal && call.offset > 0 && call.length == journal::kStateSize;
}
bool IsJournalAppend(const Call& call) { return call.name == "pwrite" && call.path == kJournal && !IsStateWrite(call); }

std::optional<std::size_t> Last(const std::vector<Call>& calls, std::size_t before, bool (*is)(const Call&)) {
  for (std::size_t k = before; k-- > 0;) {
    if (is(calls[k])) return k;
  }
  return std::nullopt;
}

bool SyncedBetween(const std::vector<Call>& calls, std::size_t from, std::size_t to) {
  for (std::size_t k = from + 1; k < to; ++k) {
    if (IsJournalSync(calls[k])) return true;
  }
  return false;
}

// Before every write into the archive: the block holding its old bytes was
// appended and made durable, then counted in the entry's state, which was
// made durable too.
void ExpectEveryWriteJournalledFirst(const std::vector<Call>& calls) {
  int writes = 0;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    if (!IsArchiveWrite(calls[k])) continue;
    ++writes;
    const std::optional<std::size_t> state = Last(calls, k, IsStateWrite);
    const std::optional<std::size_t> append = Last(calls, k, IsJournalAppend);
    ASSERT_TRUE(state && append) << "archive write at call " << k << " with nothing journalled";
    EXPECT_LT(*append, *state) << "archive write at call " << k << ": its block was never counted";
    EXPECT_TRUE(SyncedBetween(calls, *append, *state)) << "call " << k << ": counted before its block was durable";
    EXPECT_TRUE(SyncedBetween(calls, *state, k)) << "call " << k << ": written before the count was durable";
  }
  EXPECT_GT(writes, 0);
}

class DurabilityOrderTest : public InScratchDirectory {
 protected:
  void SetUp() override {
    InScratchDirectory::SetUp();
    WriteSmallArchive(fixture::Layout::kCh);
    original_ = ReadFile(kArchive);
  }

  Outcome Alpha(const std::string& value) {
    PlainTextureList list;
    ArchiveBytes archive;
    EXPECT_FALSE(ScanArchive(kArchive, list, archive).failed());
    return Shown(messages_, ChangePaletteAlpha(list, AllRows(list), value, archive, messages_));
  }

  // Three rows written one block each, so that the order shows between
  // blocks too.
  void WriteInBlocks() {
    ArchiveBytes scanned = test_support::ArchiveOf(kArchive);
    std::vector<RecordPatch> patches;
    for (int k = 0; k < 3; ++k) patches.push_back({"0_row" + std::to_string(k), 4096 + 512 * k, ByteArray(100, 0xA0 + k)});
    WriteRecordPatches(scanned, "import", patches, {}, nullptr, 1);
  }

  ByteArray original_;
  RecordingMessages messages_;
};

TEST_F(DurabilityOrderTest, TheJournalIsDurableAndCountedBeforeEachBlockIsWritten) {
  {
    RecordingSystemCalls recorded;
    ASSERT_FALSE(Alpha("11").failed());
    ExpectEveryWriteJournalledFirst(recorded.calls);
  }
  RecordingSystemCalls recorded;
  WriteInBlocks();
  ExpectEveryWriteJournalledFirst(recorded.calls);
  EXPECT_EQ(std::count_if(recorded.calls.begin(), recorded.calls.end(), IsStateWrite), 4) << "three counts, one finish";
}

TEST_F(DurabilityOrderTest, TheArchiveIsDurableBeforeTheEntryIsMarkedFinished) {
  RecordingSystemCalls recorded;
  ASSERT_FALSE(Alpha("11").failed());
  const std::vector<Call>& calls = recorded.calls;
  const std::optional<std::size_t> finished = Last(calls, calls.size(), IsStateWrite);
  const std::optional<std::size_t> written = Last(calls, calls.size(), IsArchiveWrite);
  ASSERT_TRUE(finished && written);
  const auto synced = Last(calls, *finished, [](const Call& call) { return call.name == "fdatasync" && call.path == kArchive; });
  ASSERT_TRUE(synced) << "the archive was never made durable before the finish";
  EXPECT_LT(*written, *synced);
  EXPECT_TRUE(SyncedBetween(calls, *finished, calls.size())) << "the finish itself was not made durable";
}

TEST_F(DurabilityOrderTest, UndoMarksTheEntryDurablyBeforeItWrites) {
  ASSERT_FALSE(Alpha("11").failed());
  RecordingSystemCalls recorded;
  ASSERT_FALSE(Shown(messages_, UndoLastCommand(kArchive)).failed());
  const std::vector<Call>& calls = recorded.calls;
  const auto firstWrite = std::find_if(calls.begin(), calls.end(), IsArchiveWrite);
  ASSERT_NE(firstWrite, calls.end());
  const auto at = static_cast<std::size_t>(firstWrite - calls.begin());
  const std::optional<std::size_t> mark = Last(calls, at, IsStateWrite);
  ASSERT_TRUE(mark) << "undo wrote before it marked the entry";
  EXPECT_TRUE(SyncedBetween(calls, *mark, at));
  EXPECT_EQ(ReadFile(kArchive), original_);
}

// Every command that writes, and undo, checks the archive after it holds an
// exclusive lock; a change made by another program just before the lock was
// taken is seen, even a same-size rewrite whose modification time was set
// back.
// The journal's name entering its folder is durable before the archive is
// written, and its leaving is durable before undo says it is gone.
TEST_F(DurabilityOrderTest, TheJournalsNameComesAndGoesDurably) {
  const auto folderSync = [](const Call& call) { return call.name == "fsync" && call.path == "."; };
  {
    RecordingSystemCalls recorded;
    ASSERT_FALSE(Alpha("11").failed());
    const std::vector<Call>& calls = recorded.calls;
    const auto synced = std::find_if(calls.begin(), calls.end(), folderSync);
    EXPECT_LT(synced, std::find_if(calls.begin(), calls.end(), IsArchiveWrite)) << "the new journal's name was not made durable first";
  }
  RecordingSystemCalls recorded;
  ASSERT_FALSE(Shown(messages_, UndoLastCommand(kArchive)).failed());
  const std::vector<Call>& calls = recorded.calls;
  const auto removed =
      std::find_if(calls.begin(), calls.end(), [](const Call& call) { return call.name == "unlink" && call.path == kJournal; });
  ASSERT_NE(removed, calls.end());
  EXPECT_NE(std::find_if(removed, calls.end(), folderSync), calls.end()) << "the journal's removal was not made durable";
}

TEST_F(DurabilityOrderTest, TheIdentityIsCheckedUnderAnExclusiveLock) {
  {
    RecordingSystemCalls recorded;
    ASSERT_FALSE(Alpha("11").failed());
    const std::vector<Call>& calls = recorded.calls;
    const auto lock = std::find_if(calls.begin(), calls.end(),
                                   [](const Call& call) { return call.name == "flock" && call.path == kArchive; });
    ASSERT_NE(lock, calls.end());
    const auto look = std::find_if(lock, calls.end(), [](const Call& call) { return call.name == "fstat" && call.path == kArchive; });
    const auto write = std::find_if(lock, calls.end(), [](const Call& call) { return call.name == "pwrite"; });
    EXPECT_LT(look, write) << "nothing looked at the archive between the lock and the first write";
  }

  PlainTextureList list;
  ArchiveBytes archive;
  ASSERT_FALSE(ScanArchive(kArchive, list, archive).failed());
  const ByteArray scanned = ReadFile(kArchive);
  RecordingSystemCalls recorded;
  bool changed = false;
  recorded.before = [&](const Call& call) {
    if (call.name != "flock" || call.path != kArchive || changed) return;
    changed = true;
    struct stat info {};
    ::stat(kArchive.c_str(), &info);
    test_support::OverwriteFile(kArchive, 3000, ByteArray(100, 0x77));
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, kArchive.c_str(), times, 0);
  };
  EXPECT_EQ(ChangePaletteAlpha(list, AllRows(list), "22", archive, messages_).message,
            "Error!\nCH.PAC changed on disk since it was listed");
  ASSERT_TRUE(changed);
  ByteArray expected = scanned;
  std::fill(expected.begin() + 3000, expected.begin() + 3100, 0x77);
  EXPECT_EQ(ReadFile(kArchive), expected) << "the command wrote into a changed archive";
}

// The archive and journal as a kill at call `kill` of `command` leaves them.
template <typename Command>
bool KilledAt(std::size_t kill, Command command) {
  RecordingSystemCalls recorded;
  recorded.killAt = kill;
  try {
    command();
  } catch (const Killed&) {
    return true;
  }
  return false;
}

// Undoes until there is nothing left, with the real system calls; returns
// how many undos succeeded.
int UndoAll() {
  int undone = 0;
  for (; undone < 8; ++undone) {
    try {
      RestoreLastCommand(kArchive);
    } catch (const FailureError& error) {
      EXPECT_THAT(error.what(), HasSubstr("nothing to undo"));
      break;
    }
  }
  return undone;
}

// One undo of a killed command: it takes back the whole command, or finds
// nothing to undo, or only a torn end, where the archive was not `written`.
void UndoOnce(bool written) {
  try {
    const UndoneCommand undone = RestoreLastCommand(kArchive);
    EXPECT_FALSE(written && undone.tornEndOnly) << "a command that wrote was taken for one that wrote nothing";
  } catch (const FailureError& error) {
    EXPECT_FALSE(written) << error.what();
    EXPECT_THAT(error.what(), HasSubstr("nothing to undo"));
  }
}

TEST_F(DurabilityOrderTest, AKillAtAnySystemCallOfACommandIsUndoneExactlyByOneUndo) {
  for (std::size_t kill = 0;; ++kill) {
    SCOPED_TRACE("killed at call " + std::to_string(kill));
    test_support::WriteFile(kArchive, original_);
    fs::remove(kJournal);
    if (!KilledAt(kill, [&] { WriteInBlocks(); })) break;
    UndoOnce(ReadFile(kArchive) != original_);
    EXPECT_EQ(ReadFile(kArchive), original_);
    EXPECT_FALSE(fs::exists(kJournal));
  }
}

// A kill before a block is counted leaves it at the journal's end, where
// it is the torn end of an append; any byte after it is damage, never cut
// with it.
TEST_F(DurabilityOrderTest, BytesAfterABlockThatWasNeverCountedAreDamage) {
  for (const int counts : {1, 2}) {
    SCOPED_TRACE(counts == 1 ? "an entry never begun" : "a block never counted");
    test_support::WriteFile(kArchive, original_);
    fs::remove(kJournal);
    {
      RecordingSystemCalls recorded;
      int seen = 0;
      recorded.before = [&](const Call& call) {
        if (IsStateWrite(call) && ++seen == counts) throw Killed{};
      };
      EXPECT_THROW(WriteInBlocks(), Killed);
    }
    const ByteArray written = ReadFile(kArchive);
    ByteArray journal = ReadFile(kJournal);
    const std::size_t end = journal.size();
    journal.insert(journal.end(), {'m', 'o', 'r', 'e'});
    test_support::WriteFile(kJournal, journal);
    try {
      RestoreLastCommand(kArchive);
      FAIL() << "undone";
    } catch (const FailureError& error) {
      EXPECT_THAT(error.what(), HasSubstr("CH.PAC.undo is damaged at byte " + std::to_string(end) + " (entry "));
    }
    EXPECT_EQ(ReadFile(kArchive), written);
    EXPECT_EQ(ReadFile(kJournal), journal);
  }
}

// An entry whose state would straddle a page of the journal: a kill cuts a
// write between two pages, so the state is moved into one sector, and no
// kill tears its rewrite.
TEST_F(DurabilityOrderTest, AKillNeverTearsTheStateOfAnEntryThatStartsNearAPageEnd) {
  const auto command = [](std::int64_t offset, std::int64_t length) {
    ArchiveBytes scanned = test_support::ArchiveOf(kArchive);
    WriteRecordPatches(scanned, "import", {{"0_row", offset, ByteArray(static_cast<std::size_t>(length), 0xB0)}});
  };
  // The first command's old bytes make the second entry's state begin 8
  // bytes before the journal's first page ends.
  constexpr std::int64_t kStateStart = 4096 - 8;
  command(4096, 100);
  const auto probe = static_cast<std::int64_t>(fs::file_size(kJournal));
  test_support::WriteFile(kArchive, original_);
  fs::remove(kJournal);
  const std::int64_t length = 100 + (kStateStart - journal::kTagSize - 1) - probe;
  command(4096, length);
  ASSERT_EQ(static_cast<std::int64_t>(fs::file_size(kJournal)) + journal::kTagSize + 1, kStateStart);
  for (std::size_t kill = 0;; ++kill) {
    SCOPED_TRACE("killed at call " + std::to_string(kill));
    // The first command run again, so that the archive is as it left it.
    test_support::WriteFile(kArchive, original_);
    fs::remove(kJournal);
    command(4096, length);
    const ByteArray afterFirst = ReadFile(kArchive);
    if (!KilledAt(kill, [&] { command(8192, 64); })) break;
    if (ReadFile(kArchive) != afterFirst) {
      UndoOnce(true);
      EXPECT_EQ(ReadFile(kArchive), afterFirst);
    }
    UndoAll();
    EXPECT_EQ(ReadFile(kArchive), original_);
    EXPECT_FALSE(fs::exists(kJournal));
  }
}

TEST_F(DurabilityOrderTest, AKillAtAnySystemCallOfUndoIsFinishedByTheNextUndo) {
  ASSERT_FALSE(Alpha("11").failed());
  const ByteArray afterFirst = ReadFile(kArchive);
  const ByteArray firstJournal = ReadFile(kJournal);
  ASSERT_FALSE(Alpha("22").failed());
  const ByteArray afterSecond = ReadFile(kArchive);
  const ByteArray secondJournal = ReadFile(kJournal);
  for (std::size_t kill = 0;; ++kill) {
    SCOPED_TRACE("undo killed at call " + std::to_string(kill));
    test_support::WriteFile(kArchive, afterSecond);
    test_support::WriteFile(kJournal, secondJournal);
    if (!KilledAt(kill, [&] { RestoreLastCommand(kArchive); })) break;
    // The first entry's state may hold the archive as the undo left it.
    const bool firstLeft = fs::file_size(kJournal) == firstJournal.size();
    try {
      RestoreLastCommand(kArchive);
    } catch (const FailureError& error) {
      FAIL() << error.what();
    }
    // The second command undone, whether the killed undo had dropped it
    // or the next one finished it; then the first.
    if (!firstLeft) {
      EXPECT_EQ(ReadFile(kArchive), afterFirst);
      EXPECT_EQ(UndoAll(), 1);
    }
    EXPECT_EQ(ReadFile(kArchive), original_);
    EXPECT_FALSE(fs::exists(kJournal));
  }
}

// A folder that refuses the journal's removal (read-only, immutable): undo
// restores the archive, says so, and leaves the journal empty.
TEST_F(DurabilityOrderTest, UndoInAFolderThatRefusesRemovalRestoresAndSaysWhatIsLeft) {
  ASSERT_FALSE(Alpha("11").failed());
  {
    RecordingSystemCalls refusing;
    refusing.failWhen = [](const Call& call) { return call.name == "unlink"; };
    refusing.failWith = EACCES;
    const Outcome undone = Shown(messages_, UndoLastCommand(kArchive));
    ASSERT_FALSE(undone.failed()) << undone.message;
    EXPECT_THAT(messages_.informed.back(),
                HasSubstr("\nCH.PAC.undo is left empty, as its folder cannot be written (Permission denied): nothing "
                          "is left to undo"));
    EXPECT_EQ(ReadFile(kArchive), original_);
    EXPECT_EQ(fs::file_size(kJournal), static_cast<std::uintmax_t>(journal::kMagicSize));
    EXPECT_EQ(Shown(messages_, UndoLastCommand(kArchive)).message, "CH.PAC: nothing to undo: CH.PAC.undo holds no command");
  }
  EXPECT_EQ(Shown(messages_, UndoLastCommand(kArchive)).message,
            "CH.PAC: nothing to undo: CH.PAC.undo held no command and was removed");

  // Where the journal cannot even be shortened, the entry stays marked as
  // undone, and the next undo drops it.
  ASSERT_FALSE(Alpha("22").failed());
  {
    RecordingSystemCalls refusing;
    refusing.failWhen = [](const Call& call) { return call.name == "ftruncate"; };
    refusing.failWith = EPERM;
    ASSERT_FALSE(Shown(messages_, UndoLastCommand(kArchive)).failed());
    EXPECT_THAT(messages_.informed.back(),
                HasSubstr("CH.PAC is restored, but CH.PAC.undo: cannot shorten it: Operation not permitted; the "
                          "journal keeps the command marked as undone, and the next Undo drops it"));
    EXPECT_EQ(ReadFile(kArchive), original_);
  }
  ASSERT_FALSE(Shown(messages_, UndoLastCommand(kArchive)).failed());
  EXPECT_THAT(messages_.informed.back(), HasSubstr("Finished undoing \"alpha\""));
  EXPECT_EQ(ReadFile(kArchive), original_);
  EXPECT_FALSE(fs::exists(kJournal));
}

}  // namespace
}  // namespace pluckor::hardening
