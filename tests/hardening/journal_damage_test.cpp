// A damaged, torn or hostile undo journal is reported and never applied:
// undo writes nothing into the archive from an entry that fails its checks,
// and no length in the journal makes the reader claim memory it cannot back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/file_access.h"
#include "archive/journal_format.h"
#include "archive/scan.h"
#include "commands/alpha_command.h"
#include "commands/scan_command.h"
#include "commands/undo_command.h"
#include "tests/hardening/support.h"

namespace pluckor::hardening {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class JournalDamageTest : public InScratchDirectory {
 protected:
  void SetUp() override {
    InScratchDirectory::SetUp();
    WriteSmallArchive(fixture::Layout::kCh);
    original_ = file_access::ReadWhole("CH.PAC");
  }

  // Change Alpha on the rows given, as a fresh run of the program does it.
  void Alpha(const std::string& value, const std::vector<int>& rows) {
    PlainTextureList list;
    ArchiveBytes archive;
    ASSERT_FALSE(ScanArchive("CH.PAC", list, archive).failed());
    for (const int number : rows) list.Select(number);
    const Outcome outcome = Shown(messages_, ChangePaletteAlpha(list, value, archive, messages_));
    ASSERT_FALSE(outcome.failed()) << outcome.message;
  }

  Outcome Undo() { return Shown(messages_, UndoLastCommand("CH.PAC")); }

  ByteArray original_;
  RecordingMessages messages_;
};

TEST_F(JournalDamageTest, AnEntryThatFailsItsChecksumIsDroppedWithoutBeingApplied) {
  Alpha("11", {1, 2});
  const ByteArray afterFirst = file_access::ReadWhole("CH.PAC");
  const auto firstEnd = static_cast<std::int64_t>(fs::file_size("CH.PAC.undo"));
  Alpha("22", {4, 5});
  const ByteArray afterSecond = file_access::ReadWhole("CH.PAC");
  ByteArray journal = file_access::ReadWhole("CH.PAC.undo");
  journal[journal.size() - 10] ^= 0x01;  // one old byte of the second entry
  file_access::WriteNew("CH.PAC.undo", journal);

  const Outcome damaged = Undo();
  EXPECT_EQ(damaged.message, "CH.PAC.undo: at byte " + std::to_string(firstEnd) +
                                 ": the entry fails its checksum; it is never applied. It was dropped; Undo again "
                                 "steps further back");
  EXPECT_EQ(file_access::ReadWhole("CH.PAC"), afterSecond);

  // The first command is still undone exactly; the second one's rows keep
  // what it wrote, since its old bytes are lost.
  ASSERT_FALSE(Undo().failed());
  ByteArray expected = afterSecond;
  for (std::size_t at = 0; at < expected.size(); ++at) {
    if (afterFirst[at] != original_[at]) expected[at] = original_[at];
  }
  EXPECT_EQ(file_access::ReadWhole("CH.PAC"), expected);
  EXPECT_FALSE(fs::exists("CH.PAC.undo"));
}

TEST_F(JournalDamageTest, TheTornEndOfAnAppendIsCutOffByTheNextCommand) {
  Alpha("11", {1, 2});
  ByteArray journal = file_access::ReadWhole("CH.PAC.undo");
  const std::size_t whole = journal.size();
  for (const std::uint8_t byte : std::string("ENTR\x01\x02\x03")) journal.push_back(byte);
  file_access::WriteNew("CH.PAC.undo", journal);

  Alpha("22", {3});
  EXPECT_THAT(messages_.informed.back(),
              HasSubstr("CH.PAC.undo: dropped its last 7 bytes, the torn end of an entry whose command stopped "
                        "before it wrote anything"));
  EXPECT_GT(fs::file_size("CH.PAC.undo"), whole);
  ASSERT_FALSE(Undo().failed());
  ASSERT_FALSE(Undo().failed());
  EXPECT_EQ(file_access::ReadWhole("CH.PAC"), original_);
}

TEST_F(JournalDamageTest, AFileThatIsNotAJournalIsNeitherUsedNorOverwritten) {
  const ByteArray foreign = {'n', 'o', 't', ' ', 'o', 'u', 'r', 's'};
  file_access::WriteNew("CH.PAC.undo", foreign);
  PlainTextureList list;
  ArchiveBytes archive;
  ASSERT_FALSE(ScanArchive("CH.PAC", list, archive).failed());
  list.SelectAll();
  EXPECT_THAT(Shown(messages_, ChangePaletteAlpha(list, "10", archive, messages_)).message,
              HasSubstr("CH.PAC.undo: is not an undo journal of this program"));
  EXPECT_THAT(Undo().message, HasSubstr("CH.PAC.undo: is not an undo journal of this program"));
  EXPECT_EQ(file_access::ReadWhole("CH.PAC.undo"), foreign);
  EXPECT_EQ(file_access::ReadWhole("CH.PAC"), original_);
}

// A journal built by hand: the magic, then one entry around `body`, whose
// checksum is right so that the body's own fields are what is tried.
ByteArray JournalAround(const ByteArray& body, std::uint64_t claimedLength) {
  using namespace journal;
  ByteArray file(kMagic.begin(), kMagic.end());
  file.insert(file.end(), kEntryTag.begin(), kEntryTag.end());
  const ByteArray state = EncodeState(EntryState::kFinished, 1);
  file.insert(file.end(), state.begin(), state.end());
  ByteArray checked;
  PutLE(checked, claimedLength, 8);
  checked.insert(checked.end(), body.begin(), body.end());
  file.insert(file.end(), checked.begin(), checked.end());
  PutLE(file, Crc32(0, checked.data(), static_cast<std::int64_t>(checked.size())), 4);
  return file;
}

ByteArray Body(std::uint32_t rows, std::uint16_t textLength, std::uint64_t offset, std::uint64_t length,
               std::size_t oldBytes) {
  ByteArray body;
  PutLE(body, 5, 2);
  body.insert(body.end(), {'a', 'l', 'p', 'h', 'a'});
  PutLE(body, rows, 4);
  PutLE(body, textLength, 2);
  body.insert(body.end(), {'0', '_', 'x'});
  PutLE(body, offset, 8);
  PutLE(body, length, 8);
  PutLE(body, 0, 4);
  body.insert(body.end(), oldBytes, 0xEE);
  return body;
}

TEST_F(JournalDamageTest, HostileLengthsAreRefusedBeforeAnythingIsAllocatedOrWritten) {
  struct Case {
    const char* what;
    ByteArray journal;
    const char* message;
  };
  const ByteArray fine = Body(1, 3, 2052, 4, 4);
  const Case cases[] = {
      {"four billion rows", JournalAround(Body(0xFFFFFFFF, 3, 2052, 4, 4), fine.size()), "claims 4294967295 rows"},
      {"a name past the entry's end", JournalAround(Body(1, 0xFFFF, 2052, 4, 4), fine.size()),
       "a field of 65535 bytes runs past the entry's end"},
      {"old bytes past the entry's end", JournalAround(Body(1, 3, 2052, std::uint64_t{1} << 62, 4), fine.size()),
       "claims 4611686018427387904 bytes"},
      {"a negative offset", JournalAround(Body(1, 3, ~std::uint64_t{0}, 4, 4), fine.size()), "claims 4 bytes"},
      {"bytes after the last row", JournalAround(Body(1, 3, 2052, 2, 4), fine.size()), "2 bytes follow its last row"},
      {"a range outside the archive", JournalAround(Body(1, 3, std::uint64_t{1} << 40, 4, 4), fine.size()),
       "no longer lie inside the archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file_access::WriteNew("CH.PAC.undo", c.journal);
    EXPECT_THAT(Undo().message, HasSubstr(c.message));
    EXPECT_EQ(file_access::ReadWhole("CH.PAC"), original_);
  }

  // An entry claiming more bytes than the file holds is a torn append.
  file_access::WriteNew("CH.PAC.undo", JournalAround(fine, std::uint64_t{1} << 60));
  EXPECT_THAT(Undo().message, StartsWith("CH.PAC: nothing to undo: CH.PAC.undo holds no command"));
  EXPECT_EQ(file_access::ReadWhole("CH.PAC"), original_);
}

}  // namespace
}  // namespace pluckor::hardening
