// In-place commands keep the old bytes of what they overwrite in the
// archive's undo journal, and Undo puts them back one command at a time.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "archive/file_access.h"
#include "archive/journal_history.h"
#include "archive/journal_origin.h"
#include "archive/system_calls.h"
#include "commands/alpha_command.h"
#include "texture/rows_by_offset.h"
#include "commands/undo_command.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/canned_archives.h"

namespace pluckor {
namespace {

using test_support::Exists;
using test_support::ReadFile;
using test_support::RecordingMessages;
using test_support::Shown;

// Stands for the program being killed: thrown out of a command between two
// rows, it leaves the archive and the journal as a crash would.
struct Killed {};

class KilledAfter : public RecordingMessages {
 public:
  explicit KilledAfter(int rows) : rows_(rows) {}
  bool Progress(int done, int) override {
    if (done == rows_) throw Killed{};
    return true;
  }

 private:
  int rows_;
};

class StoppedAfter : public RecordingMessages {
 public:
  explicit StoppedAfter(int rows) : rows_(rows) {}
  bool Progress(int done, int) override { return done < rows_; }

 private:
  int rows_;
};

class Undo : public testing::Test {
 protected:
  void SetUp() override {
    scanned_ = test_support::WriteAndScan(fixture::Build(fixture::SmallFixture(fixture::Layout::kCh)),
                                          fixture::Layout::kCh);
  }

  // What a new run of the program sees.
  void Rescan() { scanned_ = test_support::Scan("CH.PAC"); }

  Outcome Alpha(const std::string& value, const std::vector<int>& rows, Messages& messages) {
    return Shown(messages, ChangePaletteAlpha(scanned_.list, rows, value, scanned_.archive, messages));
  }

  std::string RowText(int number) const { return scanned_.list.Row(number).text; }

  test_support::ScratchFolder folder_;
  test_support::Scanned scanned_;
  RecordingMessages messages_;
};

TEST_F(Undo, StepsBackOneCommandAtATimeToTheOriginalBytes) {
  const ByteArray original = ReadFile("CH.PAC");
  ASSERT_FALSE(Alpha("11", {1, 2, 3, 4, 5, 6}, messages_).failed());
  const ByteArray afterFirst = ReadFile("CH.PAC");
  ASSERT_FALSE(Alpha("22", {2, 5}, messages_).failed());
  EXPECT_NE(messages_.informed.back().find("undo journal CH.PAC.undo: 2 commands, "), std::string::npos)
      << messages_.informed.back();

  messages_.informed.clear();
  ASSERT_FALSE(Shown(messages_, UndoLastCommand("CH.PAC")).failed());
  EXPECT_EQ(ReadFile("CH.PAC"), afterFirst);
  ASSERT_EQ(messages_.informed.size(), 1u);
  EXPECT_EQ(messages_.informed[0].rfind("Undone: \"alpha\" on 2 rows of CH.PAC: " + RowText(2) + ", " + RowText(5) +
                                            "\nundo journal CH.PAC.undo: 1 command, ",
                                        0),
            0u)
      << messages_.informed[0];

  ASSERT_FALSE(Shown(messages_, UndoLastCommand("CH.PAC")).failed());
  EXPECT_EQ(ReadFile("CH.PAC"), original);
  EXPECT_NE(messages_.informed.back().find("CH.PAC.undo removed: nothing is left to undo"), std::string::npos);
  EXPECT_FALSE(Exists("CH.PAC.undo"));

  const Outcome nothing = Shown(messages_, UndoLastCommand("CH.PAC"));
  ASSERT_TRUE(nothing.failed());
  EXPECT_EQ(nothing.message, "CH.PAC: nothing to undo: there is no undo journal CH.PAC.undo");
  EXPECT_EQ(ReadFile("CH.PAC"), original);
}

// A command killed between rows leaves an unfinished entry; the next command
// says so, and undo restores the archive byte for byte, even with the row
// the command was writing left half done.
TEST_F(Undo, AnInterruptedCommandIsReportedAndUndoneExactly) {
  const ByteArray original = ReadFile("CH.PAC");
  KilledAfter killed(3);
  EXPECT_THROW(Alpha("5a", {1, 2, 3, 4, 5, 6}, killed), Killed);
  ByteArray halfDone = ReadFile("CH.PAC");
  ASSERT_NE(halfDone, original);
  // Half of row 4's palette written, as a write cut short by the kill.
  const TextureRow& fourth = scanned_.list.Row(4);
  const std::int64_t palette = fourth.offset + fourth.clutOffset + 8;
  test_support::OverwriteFile("CH.PAC", palette + 3, {0x5A});

  Rescan();
  ASSERT_FALSE(Alpha("66", {6}, messages_).failed());
  EXPECT_NE(messages_.informed.back().find("An earlier \"alpha\" on 6 rows of CH.PAC did not finish; Undo puts back "
                                           "what it wrote."),
            std::string::npos)
      << messages_.informed.back();

  ASSERT_FALSE(Shown(messages_, UndoLastCommand("CH.PAC")).failed());
  ASSERT_FALSE(Shown(messages_, UndoLastCommand("CH.PAC")).failed());
  EXPECT_EQ(messages_.informed.back().rfind("Undone: the interrupted \"alpha\" on 6 rows of CH.PAC", 0), 0u)
      << messages_.informed.back();
  EXPECT_EQ(ReadFile("CH.PAC"), original);
  EXPECT_FALSE(Exists("CH.PAC.undo"));
}

TEST_F(Undo, RefusesRowsThatSomethingElseWroteSinceAndWritesNothing) {
  const ByteArray original = ReadFile("CH.PAC");
  ASSERT_FALSE(Alpha("11", {1, 2}, messages_).failed());
  const TextureRow& second = scanned_.list.Row(2);
  const std::int64_t palette = second.offset + second.clutOffset + 8;
  test_support::OverwriteFile("CH.PAC", palette, {0xEE});
  const ByteArray edited = ReadFile("CH.PAC");

  const Outcome outcome = Shown(messages_, UndoLastCommand("CH.PAC"));
  ASSERT_TRUE(outcome.failed());
  EXPECT_NE(outcome.message.find("CH.PAC was changed after \"alpha\" (entry 1 of 1): its rows no longer hold what it "
                                 "wrote; nothing undone; the journal is kept"),
            std::string::npos)
      << outcome.message;
  EXPECT_EQ(ReadFile("CH.PAC"), edited);
  EXPECT_TRUE(Exists("CH.PAC.undo"));

  // Put right by hand, the row is restored by the next undo.
  test_support::OverwriteFile("CH.PAC", palette, {original[static_cast<std::size_t>(palette)]});
  ASSERT_FALSE(Shown(messages_, UndoLastCommand("CH.PAC")).failed());
  EXPECT_EQ(ReadFile("CH.PAC"), original);
}

// Undo takes back the rows a stopped command wrote, and only those: a row it
// never reached is neither named nor checked, so another program may have
// written there since.
TEST_F(Undo, AStoppedCommandKeepsItsRowsAndUndoTakesThemBack) {
  const ByteArray original = ReadFile("CH.PAC");
  StoppedAfter stopped(2);
  EXPECT_EQ(Alpha("44", {1, 2, 3, 4}, stopped).kind, Outcome::Kind::kCancelled);
  ASSERT_EQ(stopped.informed.size(), 1u);
  EXPECT_EQ(stopped.informed[0].rfind("Change Alpha stopped after 2 of 4 rows.\n2 rows written into CH.PAC", 0), 0u)
      << stopped.informed[0];
  ASSERT_NE(ReadFile("CH.PAC"), original);
  const TextureRow& fourth = scanned_.list.Row(4);
  const std::int64_t palette = fourth.offset + fourth.clutOffset + 8;
  test_support::OverwriteFile("CH.PAC", palette, {0xEE});
  ByteArray expected = original;
  expected[static_cast<std::size_t>(palette)] = 0xEE;

  ASSERT_FALSE(Shown(messages_, UndoLastCommand("CH.PAC")).failed());
  EXPECT_EQ(ReadFile("CH.PAC"), expected);
  ASSERT_EQ(messages_.informed.size(), 1u);
  EXPECT_EQ(messages_.informed[0], "Undone: \"alpha\" on 2 rows of CH.PAC: " + RowText(1) + ", " + RowText(2) +
                                       "\nCH.PAC.undo removed: nothing is left to undo");
}

TEST_F(Undo, TheJournalsHistoryListsEachCommandWithItsRowsTimeAndState) {
  const auto now = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  EXPECT_FALSE(ReadJournalHistory("CH.PAC").has_value());
  const std::int64_t before = now();
  ASSERT_FALSE(Alpha("11", {1, 2}, messages_).failed());
  Rescan();
  KilledAfter killed(2);
  EXPECT_THROW(Alpha("22", {3, 4, 5}, killed), Killed);
  const std::int64_t after = now();

  const std::optional<JournalHistory> history = ReadJournalHistory("CH.PAC");
  ASSERT_TRUE(history.has_value());
  EXPECT_FALSE(history->damage);
  ASSERT_EQ(history->commands.size(), 2u);
  const JournalCommand& first = history->commands[0];
  const JournalCommand& second = history->commands[1];
  EXPECT_EQ(std::tie(first.number, first.command, first.rows, first.state),
            std::make_tuple(1, std::string("alpha"), std::int64_t{2}, journal::EntryState::kFinished));
  EXPECT_EQ(std::tie(second.number, second.command, second.state),
            std::make_tuple(2, std::string("alpha"), journal::EntryState::kWriting));
  ASSERT_TRUE(first.firstRange && second.firstRange);
  EXPECT_EQ(first.firstRange->rowText, RowText(1));
  EXPECT_EQ(second.firstRange->rowText, RowText(3));
  EXPECT_LE(before, first.beganNanoseconds);
  EXPECT_LE(first.beganNanoseconds, second.beganNanoseconds);
  EXPECT_LE(second.beganNanoseconds, after);
}

ByteArray RecordIn(const ByteArray& archive, const TextureRow& row) {
  return ByteArray(archive.begin() + row.offset, archive.begin() + row.offset + row.filesize);
}

// Each command's first row as it found it and as it left it, though later
// commands wrote over it: the journal's old bytes put back, earliest first.
// Once a command is undone its range no longer holds what it wrote, and the
// after is the archive now, said as such.
TEST_F(Undo, TheHistoryGivesEachCommandsFirstRecordBeforeAndAfterIt) {
  std::vector<ByteArray> states = {ReadFile("CH.PAC")};
  for (const auto& [alpha, rows] : {std::pair("11", std::vector{1, 2}), std::pair("22", std::vector{2, 3}),
                                    std::pair("33", std::vector{1})}) {
    ASSERT_FALSE(Alpha(alpha, rows, messages_).failed());
    Rescan();
    states.push_back(ReadFile("CH.PAC"));
  }
  const RowsByOffset rows(scanned_.list);
  const RecordOfRange recordOf = [&](const JournalRange& range) -> std::optional<ArchiveRange> {
    const std::optional<int> number = rows.Holding(range.offset);
    if (!number) return std::nullopt;
    return ArchiveRange{scanned_.list.Row(*number).offset, scanned_.list.Row(*number).filesize};
  };
  const auto expect = [&](const JournalCommand& command, int row, const ByteArray& before, const ByteArray& after,
                          bool checked) {
    SCOPED_TRACE("command " + std::to_string(command.number));
    ASSERT_TRUE(command.firstRecord) << command.noFirstRecord;
    EXPECT_EQ(command.firstRange->rowText, RowText(row));
    EXPECT_EQ(command.firstRecord->before, RecordIn(before, scanned_.list.Row(row)));
    EXPECT_EQ(command.firstRecord->after, RecordIn(after, scanned_.list.Row(row)));
    EXPECT_EQ(command.firstRecord->afterChecked, checked);
  };
  std::optional<JournalHistory> history = ReadJournalHistory("CH.PAC", {recordOf, std::int64_t{1} << 20});
  ASSERT_TRUE(history && history->commands.size() == 3);
  expect(history->commands[0], 1, states[0], states[1], true);
  expect(history->commands[1], 2, states[1], states[2], true);
  expect(history->commands[2], 1, states[2], states[3], true);

  ASSERT_FALSE(Shown(messages_, UndoCommandNumber("CH.PAC", 2)).failed());
  const ByteArray now = ReadFile("CH.PAC");
  history = ReadJournalHistory("CH.PAC", {recordOf, std::int64_t{1} << 20});
  ASSERT_TRUE(history && history->commands.size() == 3);
  expect(history->commands[0], 1, states[0], states[1], true);
  expect(history->commands[1], 2, states[1], now, false);

  // Bytes for the newest command's record alone; ranges that no row holds
  // or that a row's record cannot hold are said, not read.
  const std::int64_t oneRecord = 2 * scanned_.list.Row(1).filesize;
  history = ReadJournalHistory("CH.PAC", {recordOf, oneRecord});
  EXPECT_TRUE(history->commands[2].firstRecord);
  EXPECT_EQ(history->commands[1].noFirstRecord, "too many bytes to show beside the newer commands");
  const struct {
    RecordOfRange recordOf;
    std::string said;
  } refused[] = {
      {[](const JournalRange&) { return std::nullopt; }, "no listed row holds byte "},
      {[](const JournalRange& range) { return ArchiveRange{range.offset, std::int64_t{1} << 62}; },
       "the record of " + RowText(1) + " runs past the end of CH.PAC"},
      {[](const JournalRange& range) { return ArchiveRange{range.offset + 1, range.length}; },
       "do not lie inside the record of " + RowText(1)},
  };
  for (const auto& [refusing, said] : refused) {
    history = ReadJournalHistory("CH.PAC", {refusing, std::int64_t{1} << 20});
    EXPECT_FALSE(history->commands[0].firstRecord);
    EXPECT_NE(history->commands[0].noFirstRecord.find(said), std::string::npos) << history->commands[0].noFirstRecord;
  }
}

// A game folder on a read-only medium, or an archive the user may not write:
// every open for writing fails as the system refuses it.
class ReadOnlyMedium : public SystemCalls {
 public:
  FileHandle Open(const std::string& path, OpenMode mode) override {
    if (mode.write || mode.create) {
      errno = EROFS;
      return kNoFile;
    }
    return SystemCalls::Open(path, mode);
  }
};

// Reading the journal writes nothing, so its history and the archive before
// it are there to be read where nothing can be written.
TEST_F(Undo, TheJournalIsReadWhereNothingCanBeWritten) {
  const ByteArray original = ReadFile("CH.PAC");
  ASSERT_FALSE(Alpha("11", {1, 2}, messages_).failed());
  Rescan();
  ASSERT_FALSE(Alpha("22", {2, 3}, messages_).failed());
  const ByteArray archive = ReadFile("CH.PAC");
  const ByteArray journal = ReadFile("CH.PAC.undo");

  ReadOnlyMedium readOnly;
  const ScopedSystemCalls installed(readOnly);
  const std::optional<JournalHistory> history = ReadJournalHistory("CH.PAC");
  ASSERT_TRUE(history.has_value());
  EXPECT_EQ(history->commands.size(), 2u);
  const std::optional<ArchiveBeforeJournal> before = ArchiveBeforeJournal::Open("CH.PAC");
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->commands(), 2u);
  const TextureRow& row = scanned_.list.Row(2);
  EXPECT_EQ(before->Before(row.offset, std::span(archive).subspan(static_cast<std::size_t>(row.offset),
                                                                  static_cast<std::size_t>(row.filesize))),
            ByteArray(original.begin() + row.offset, original.begin() + row.offset + row.filesize));
  EXPECT_EQ(ReadFile("CH.PAC"), archive);
  EXPECT_EQ(ReadFile("CH.PAC.undo"), journal);
}

// Nothing to undo is said as such where the archive cannot be written either.
TEST_F(Undo, NothingToUndoIsSaidWhereNothingCanBeWritten) {
  ReadOnlyMedium readOnly;
  const ScopedSystemCalls installed(readOnly);
  const Outcome nothing = Shown(messages_, UndoLastCommand("CH.PAC"));
  EXPECT_EQ(nothing.message, "CH.PAC: nothing to undo: there is no undo journal CH.PAC.undo");
}

}  // namespace
}  // namespace pluckor
