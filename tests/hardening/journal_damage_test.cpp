// A damaged, torn or hostile undo journal is reported and never applied:
// damage anywhere refuses undo and every command that would add to the
// journal, naming where it lies and keeping the file exactly as it is; only
// the torn end of an append whose command wrote nothing is cut. Cutting the
// journal at its damage gives back the undo of every command before it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "archive/file_access.h"
#include "archive/journal_format.h"
#include "archive/journal_history.h"
#include "archive/scan.h"
#include "commands/alpha_command.h"
#include "commands/command_rows.h"
#include "commands/scan_command.h"
#include "commands/undo_command.h"
#include "tests/hardening/support.h"
#include "tests/support/files.h"

namespace pluckor::hardening {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using test_support::ReadFile;
using test_support::WriteFile;

class JournalDamageTest : public InScratchDirectory {
 protected:
  void SetUp() override {
    InScratchDirectory::SetUp();
    WriteSmallArchive(fixture::Layout::kCh);
    original_ = ReadFile("CH.PAC");
  }

  // Change Alpha on the rows given, as a fresh run of the program does it.
  void Alpha(const std::string& value, const std::vector<int>& rows) {
    PlainTextureList list;
    ArchiveBytes archive;
    ASSERT_FALSE(ScanArchive("CH.PAC", list, archive).failed());
    const Outcome outcome = Shown(messages_, ChangePaletteAlpha(list, rows, value, archive, messages_));
    ASSERT_FALSE(outcome.failed()) << outcome.message;
  }

  // The rows of 16 colours, whose palettes keep the journal small.
  std::vector<int> SmallPaletteRows() {
    PlainTextureList list;
    ArchiveBytes archive;
    EXPECT_FALSE(ScanArchive("CH.PAC", list, archive).failed());
    std::vector<int> rows;
    for (int number = 1; number <= list.RowCount(); ++number) {
      if (list.Row(number).colors == 16) rows.push_back(number);
    }
    return rows;
  }

  Outcome Undo() { return Shown(messages_, UndoLastCommand("CH.PAC")); }
  Outcome CutDamage() { return Shown(messages_, CutDamagedUndoJournal("CH.PAC")); }

  ByteArray original_;
  RecordingMessages messages_;
};

// Where the archive differs between two of its states.
std::vector<std::size_t> Changed(const ByteArray& before, const ByteArray& after) {
  std::vector<std::size_t> at;
  // Both states must have the same size, which holds for commands that write in place. The
  // positions come out in rising order: {5, 6, 7} against {5, 0, 9} gives 1 and 2.
  for (std::size_t k = 0; k < before.size(); ++k) {
    if (before[k] != after[k]) at.push_back(k);
  }
  return at;
}

// Three commands, then every bit of the journal flipped in turn: undo and a
// new command refuse with the journal byte for byte as it was, and cutting
// at the damage lets undo take the archive back to exactly where it was
// before the first command the cut dropped.
TEST_F(JournalDamageTest, EveryFlippedBitIsRefusedAndCuttingThereKeepsTheCommandsBefore) {
  const std::vector<int> rows = SmallPaletteRows();
  ASSERT_GE(rows.size(), 3u);
  std::vector<ByteArray> states{original_};
  std::vector<std::int64_t> entryStarts;
  for (int k = 0; k < 3; ++k) {
    entryStarts.push_back(k == 0 ? journal::kMagicSize : static_cast<std::int64_t>(fs::file_size("CH.PAC.undo")));
    Alpha(k == 0 ? "11" : k == 1 ? "22" : "33", {rows[static_cast<std::size_t>(k)]});
    states.push_back(ReadFile("CH.PAC"));
  }
  const ByteArray journal = ReadFile("CH.PAC.undo");
  const ByteArray written = states.back();

  for (std::size_t bit = 0; bit < journal.size() * 8; ++bit) {
    SCOPED_TRACE("bit " + std::to_string(bit));
    ByteArray flipped = journal;
    flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    WriteFile("CH.PAC", written);
    WriteFile("CH.PAC.undo", flipped);

    const Outcome undo = Undo();
    ASSERT_TRUE(undo.failed());
    const auto position = static_cast<std::int64_t>(bit / 8);
    if (position < journal::kMagicSize) {
      const bool earlier = std::any_of(journal::kEarlierMagics.begin(), journal::kEarlierMagics.end(), [&](const auto& magic) {
        return std::equal(magic.begin(), magic.end(), flipped.begin());
      });
      EXPECT_THAT(undo.message, HasSubstr(earlier ? "CH.PAC.undo: is the undo journal of an earlier version"
                                                  : "CH.PAC.undo: is not an undo journal of this program"));
      EXPECT_EQ(ReadFile("CH.PAC.undo"), flipped);
      continue;
    }
    const std::size_t entry = static_cast<std::size_t>(
        std::upper_bound(entryStarts.begin(), entryStarts.end(), position) - entryStarts.begin());
    EXPECT_THAT(undo.message, StartsWith("CH.PAC.undo is damaged at byte "));
    EXPECT_THAT(undo.message, HasSubstr("(entry " + std::to_string(entry) + " of 3"));
    EXPECT_THAT(undo.message, HasSubstr("): nothing undone; the file is kept"));
    EXPECT_EQ(ReadFile("CH.PAC.undo"), flipped);
    EXPECT_EQ(ReadFile("CH.PAC"), written);

    // Every eighth bit also goes on to the cut, which takes longer.
    if (bit % 8 != 0) continue;
    const Outcome cut = CutDamage();
    ASSERT_FALSE(cut.failed()) << cut.message;
    EXPECT_THAT(messages_.informed.back(), HasSubstr(std::to_string(4 - entry) + (entry == 3 ? " command" : " commands")));
    while (!Undo().failed()) {
    }
    ByteArray expected = written;
    for (std::size_t k = 1; k < entry; ++k) {
      for (const std::size_t at : Changed(states[k - 1], states[k])) expected[at] = original_[at];
    }
    EXPECT_EQ(ReadFile("CH.PAC"), expected);
    EXPECT_FALSE(fs::exists("CH.PAC.undo"));
  }
}

// Four commands, each on a row of the one before, and the journal cut at
// every byte: a torn entry is not taken for one that wrote nothing while the
// archive shows that a command wrote since, and a cut at an entry's end does
// not undo a command whose rows a lost one wrote over. Undo refuses, the
// archive and the journal as they were; a cut inside the magic or right
// after it may remove the file.
TEST_F(JournalDamageTest, AJournalCutAtAnyByteIsRefusedWithTheArchiveAndTheJournalKept) {
  const std::vector<int> rows = SmallPaletteRows();
  ASSERT_GE(rows.size(), 3u);
  const char* const values[] = {"11", "22", "33", "44"};
  for (std::size_t k = 0; k < 4; ++k) Alpha(values[k], {rows[k % 3], rows[(k + 1) % 3]});
  const ByteArray journal = ReadFile("CH.PAC.undo");
  const ByteArray written = ReadFile("CH.PAC");
  for (std::size_t cut = 0; cut < journal.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    const ByteArray cutJournal(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(cut));
    WriteFile("CH.PAC.undo", cutJournal);
    const Outcome undo = Undo();
    ASSERT_TRUE(undo.failed()) << undo.message;
    ASSERT_EQ(ReadFile("CH.PAC"), written);
    if (cut > static_cast<std::size_t>(journal::kMagicSize)) {
      ASSERT_EQ(ReadFile("CH.PAC.undo"), cutJournal);
    }
  }
}

TEST_F(JournalDamageTest, ACutLastByteIsDamageNotATornEndAndEveryCommandRefusesIt) {
  const std::vector<int> rows = SmallPaletteRows();
  Alpha("11", {rows[0]});
  const ByteArray afterFirst = ReadFile("CH.PAC");
  const auto secondStart = static_cast<std::int64_t>(fs::file_size("CH.PAC.undo"));
  Alpha("22", {rows[1]});
  const ByteArray afterSecond = ReadFile("CH.PAC");
  fs::resize_file("CH.PAC.undo", fs::file_size("CH.PAC.undo") - 1);
  const ByteArray cutJournal = ReadFile("CH.PAC.undo");

  // The second entry's block starts after its head: tag, padding, state,
  // device, inode, size, rows, the command's length and "alpha", and the
  // head's checksum.
  const std::int64_t block =
      secondStart + journal::kHeadFixedSize + journal::StatePadding(secondStart) + 5 + journal::kCrcSize;
  const std::string damaged = "CH.PAC.undo is damaged at byte " + std::to_string(block) + " (entry 2 of 2, \"alpha\")";
  EXPECT_EQ(Undo().message, damaged + ": nothing undone; the file is kept\n"
                                      "To undo the commands before it, cut the journal there: "
                                      "pluckor-cli undo --drop-damaged CH.PAC");
  PlainTextureList list;
  ArchiveBytes archive;
  ASSERT_FALSE(ScanArchive("CH.PAC", list, archive).failed());
  EXPECT_EQ(ChangePaletteAlpha(list, {rows[2]}, "33", archive, messages_).message,
            "Error!\n" + damaged + ": nothing was written into CH.PAC; the file is kept");
  EXPECT_EQ(ReadFile("CH.PAC.undo"), cutJournal);
  EXPECT_EQ(ReadFile("CH.PAC"), afterSecond);

  messages_.informed.clear();
  ASSERT_FALSE(CutDamage().failed());
  EXPECT_THAT(messages_.informed.back(),
              StartsWith(damaged + ": cut there; 1 command can no longer be undone.\nundo journal CH.PAC.undo: 1 command, "));
  ASSERT_FALSE(Undo().failed());
  ByteArray expected = afterSecond;
  for (const std::size_t at : Changed(original_, afterFirst)) expected[at] = original_[at];
  EXPECT_EQ(ReadFile("CH.PAC"), expected);
  EXPECT_FALSE(fs::exists("CH.PAC.undo"));
}

TEST_F(JournalDamageTest, TheTornEndOfAnAppendIsCutOffByTheNextCommand) {
  Alpha("11", {1, 2});
  ByteArray journal = ReadFile("CH.PAC.undo");
  const std::size_t whole = journal.size();
  // Seven bytes that begin like an entry but stop long before its head is complete, as when a
  // program dies during the append. No byte is zero, so the string takes in all seven.
  for (const std::uint8_t byte : std::string("ENTR\x01\x02\x03")) journal.push_back(byte);
  WriteFile("CH.PAC.undo", journal);

  // Alpha itself fails the test if the command is refused, so the torn end must be dropped and the
  // work carried on within one call.
  Alpha("22", {3});
  EXPECT_THAT(messages_.informed.back(),
              HasSubstr("CH.PAC.undo: dropped its last 7 bytes, the torn end of an entry whose command stopped "
                        "before it wrote anything"));
  EXPECT_GT(fs::file_size("CH.PAC.undo"), whole);
  // Two undos reach the original only if the first entry survived the cut and the second was
  // written directly behind it.
  ASSERT_FALSE(Undo().failed());
  ASSERT_FALSE(Undo().failed());
  EXPECT_EQ(ReadFile("CH.PAC"), original_);
}

TEST_F(JournalDamageTest, AJournalOfTheMagicAloneIsEmptyAndRemoved) {
  // The magic with no entry after it is a valid journal without commands. Undo has nothing to take
  // back, but it clears the file away.
  WriteFile("CH.PAC.undo", ByteArray(journal::kMagic.begin(), journal::kMagic.end()));
  EXPECT_EQ(Undo().message, "CH.PAC: nothing to undo: CH.PAC.undo held no command and was removed");
  EXPECT_FALSE(fs::exists("CH.PAC.undo"));
  EXPECT_EQ(ReadFile("CH.PAC"), original_);
}

TEST_F(JournalDamageTest, FilesThatAreNotJournalsOfThisVersionAreNeitherUsedNorOverwritten) {
  struct Case {
    const char* what;
    ByteArray file;
    const char* message;
  };
  const auto earlier = [](const auto& magic) {
    ByteArray file(magic.begin(), magic.end());
    file.insert(file.end(), {'E', 'N', 'T', 'R', 1, 0, 0, 0});
    return file;
  };
  const char* const kEarlier =
      "CH.PAC.undo: is the undo journal of an earlier version of this program, which this one cannot read: undo "
      "with that version, or move the file away and the next command starts a new one";
  const Case cases[] = {
      {"a foreign file", {'n', 'o', 't', ' ', 'o', 'u', 'r', 's'}, "CH.PAC.undo: is not an undo journal of this program"},
      {"the journal of the first release", earlier(journal::kEarlierMagics[0]), kEarlier},
      {"the journal of the release before", earlier(journal::kEarlierMagics[1]), kEarlier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("CH.PAC.undo", c.file);
    PlainTextureList list;
    ArchiveBytes archive;
    ASSERT_FALSE(ScanArchive("CH.PAC", list, archive).failed());
    EXPECT_THAT(ChangePaletteAlpha(list, AllRows(list), "10", archive, messages_).message, HasSubstr(c.message));
    EXPECT_THAT(Undo().message, HasSubstr(c.message));
    EXPECT_EQ(ReadFile("CH.PAC.undo"), c.file);
    EXPECT_EQ(ReadFile("CH.PAC"), original_);
  }
}

// The state of an entry is rewritten in place, so it must never cross a
// sector, and the padding that keeps it in one is there only when needed.
TEST(JournalFormat, TheStateOfAnEntryStartingAnywhereLiesInOneSectorWithNoPaddingItDoesNotNeed) {
  using namespace journal;
  for (std::int64_t start = kMagicSize; start < 3 * kSectorSize; ++start) {
    SCOPED_TRACE(start);
    const std::int64_t stateAt = start + kTagSize + 1;
    const std::int64_t padded = stateAt + StatePadding(start);
    EXPECT_EQ(padded / kSectorSize, (padded + kStateSize - 1) / kSectorSize);
    const bool fits = stateAt / kSectorSize == (stateAt + kStateSize - 1) / kSectorSize;
    EXPECT_EQ(StatePadding(start) == 0, fits);
    if (!fits) {
      EXPECT_EQ(padded % kSectorSize, 0);
    }
  }
}

// A journal built by hand: the magic, then one finished entry on the archive
// `stamp` with `block` as its block, whose checksum is right, so that the
// block's own fields are what is tried.
ByteArray JournalAround(ByteArray block, const journal::ArchiveStamp& stamp, std::int64_t rowsWritten = 1) {
  using namespace journal;
  ByteArray file(kMagic.begin(), kMagic.end());
  ByteArray head = EncodeHead("alpha", stamp, 0, 1, kMagicSize);
  const ByteArray state = EncodeState({EntryState::kFinished, 1, rowsWritten, stamp.before});
  std::copy(state.begin(), state.end(), head.begin() + kTagSize + 1 + StatePadding(kMagicSize));
  file.insert(file.end(), head.begin(), head.end());
  ByteArray length;
  PutLE(length, block.size() + 8 + kCrcSize, 8);
  block.insert(block.begin(), length.begin(), length.end());
  PutLE(block, Crc32(0, block.data(), static_cast<std::int64_t>(block.size())), 4);
  file.insert(file.end(), block.begin(), block.end());
  return file;
}

// Builds a block with one row. The arguments are written as given and need not agree with the
// contents: the name is three bytes long whatever textLength says, and oldBytes, not length, sets
// how many old bytes follow.
ByteArray Block(std::uint32_t rows, std::uint16_t textLength, std::uint64_t offset, std::uint64_t length,
                std::size_t oldBytes) {
  ByteArray block;
  PutLE(block, rows, 4);
  PutLE(block, textLength, 2);
  block.insert(block.end(), {'0', '_', 'x'});
  PutLE(block, offset, 8);
  PutLE(block, length, 8);
  PutLE(block, 0, 4);
  block.insert(block.end(), oldBytes, 0xEE);
  return block;
}

TEST_F(JournalDamageTest, HostileLengthsAreRefusedBeforeAnythingIsAllocatedOrWritten) {
  const FileIdentity identity = file_access::IdentityOf("CH.PAC");
  const journal::ArchiveStamp stamp = journal::ArchiveStamp::Of(identity);
  journal::ArchiveStamp longer = stamp;
  ++longer.before.size;
  struct Case {
    const char* what;
    ByteArray journal;
    const char* message;
    const char* historyLine;  // why History shows no picture, when it reads the journal
  };
  const Case cases[] = {
      {"four billion rows", JournalAround(Block(0xFFFFFFFF, 3, 2052, 4, 4), stamp), "is damaged at byte", ""},
      {"a name past the block's end", JournalAround(Block(1, 0xFFFF, 2052, 4, 4), stamp), "is damaged at byte", ""},
      {"old bytes past the block's end", JournalAround(Block(1, 3, 2052, std::uint64_t{1} << 62, 4), stamp),
       "is damaged at byte", ""},
      {"a negative offset", JournalAround(Block(1, 3, ~std::uint64_t{0}, 4, 4), stamp), "is damaged at byte", ""},
      {"a range ending past the largest offset",
       JournalAround(Block(1, 3, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - 1, 4, 4), stamp),
       "is damaged at byte", ""},
      {"bytes after the last row", JournalAround(Block(1, 3, 2052, 2, 4), stamp), "is damaged at byte", ""},
      {"more rows written than held", JournalAround(Block(1, 3, 2052, 4, 4), stamp, 2), "is damaged at byte", ""},
      {"a range outside the archive", JournalAround(Block(1, 3, std::uint64_t{1} << 40, 4, 4), stamp),
       "no longer lie inside the archive", "bytes at 1099511627776 do not lie inside the record of "},
      {"another archive", JournalAround(Block(1, 3, 2052, 4, 4), {stamp.device, stamp.inode + 1, stamp.before}),
       "CH.PAC: is not the file that \"alpha\" wrote into", "CH.PAC is not the file it wrote into"},
      {"the archive of another size", JournalAround(Block(1, 3, 2052, 4, 4), longer),
       "CH.PAC: is not the file that \"alpha\" wrote into", "CH.PAC is not the file it wrote into"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("CH.PAC.undo", c.journal);
    EXPECT_THAT(Undo().message, HasSubstr(c.message));
    EXPECT_EQ(ReadFile("CH.PAC"), original_);
    EXPECT_EQ(ReadFile("CH.PAC.undo"), c.journal);
    // History's pictures of the whole archive as one record read only what
    // lies inside it.
    const std::optional<JournalHistory> history = ReadJournalHistory(
        "CH.PAC", {[&](const JournalRange&) { return ArchiveRange{0, identity.size}; }, std::int64_t{1} << 20});
    ASSERT_TRUE(history.has_value());
    for (const JournalCommand& command : history->commands) {
      EXPECT_THAT(command.noFirstRecord, HasSubstr(c.historyLine));
      EXPECT_EQ(command.firstRecord.has_value(), command.noFirstRecord.empty());
    }
  }
}

}  // namespace
}  // namespace pluckor::hardening
