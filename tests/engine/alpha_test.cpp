#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/alpha_command.h"
#include "commands/alpha_text.h"
#include "commands/command_rows.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/pictures.h"

namespace pluckor {
namespace {

using test_support::Exists;
using test_support::ReadFile;
using test_support::RecordingMessages;
using test_support::Row;
using test_support::ScratchFolder;
using test_support::Shown;
using test_support::WriteFile;

const std::string kChanged = "Alpha value of Selected Files changed to ";

// Text without a newline comes back whole, because `find` then gives npos and `substr` takes
// everything.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
// Empty when there is no newline. When the second line is the last one, the inner `find` gives
// npos and the huge length is cut to the end of the text by `substr`.
std::string SecondLine(const std::string& text) {
  const std::size_t start = text.find('\n');
  return start == std::string::npos ? "" : text.substr(start + 1, text.find('\n', start + 1) - start - 1);
}

// A 1024-byte target whose byte i is i mod 251; the rows under test come
// second, after an unselected row whose record is empty.
class Alpha : public testing::Test {
 protected:
  void SetUp() override {
    // With 251 and not 256 as the period, bytes 256 apart differ, so a write displaced by 256
    // shows up in the comparison.
    for (std::size_t i = 0; i < target_.size(); ++i) target_[i] = static_cast<std::uint8_t>(i % 251);
    WriteFile("CH.PAC", target_);
  }

  Outcome Change(const std::vector<TextureRow>& rows, const std::string& text) {
    PlainTextureList list;
    list.Append(Row("0_x", 0, 0, 0, 0, 0, 0));
    for (const TextureRow& row : rows) list.Append(row);
    std::vector<int> numbers = AllRows(list);
    numbers.erase(numbers.begin());
    ArchiveBytes archive = test_support::ArchiveOf("CH.PAC");
    return Shown(messages_, ChangePaletteAlpha(list, numbers, text, archive, messages_));
  }

  ScratchFolder folder_;
  ByteArray target_ = ByteArray(1024);
  RecordingMessages messages_;
};

TEST_F(Alpha, WritesTheFourthByteOfEveryPaletteEntry) {
  const std::pair<std::string, std::uint8_t> cases[] = {{"80", 128}, {"7", 7}, {"aB", 0xAB}, {"ff", 255}, {"00", 0}};
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    // Each case starts from the original bytes, no journal and no messages; otherwise the expected
    // "1 command" and the single message would not hold after the first case.
    WriteFile("CH.PAC", target_);
    std::filesystem::remove("CH.PAC.undo");
    messages_.informed.clear();
    // O = 512, C = 72, N = 16 in a record of 144 bytes: alpha bytes at 595, 599, ..., 655.
    ASSERT_FALSE(Change({Row("0_tex", 144, 512, 4, 4, 72, 16)}, text).failed());
    ASSERT_EQ(messages_.informed.size(), 1u);
    EXPECT_EQ(FirstLine(messages_.informed[0]), kChanged + text);
    EXPECT_EQ(SecondLine(messages_.informed[0]).rfind("1 row written into CH.PAC; undo journal CH.PAC.undo: 1 command, "),
              0u)
        << messages_.informed[0];
    ByteArray expected = target_;
    // Entries start 8 bytes past the CLUT offset: 512 + 72 + 8 = 592, and the fourth byte of entry
    // 0 is 595. Entry 15 ends at 655, the last byte of the record. The pattern holds 93, 97, ...,
    // 153 at these places, none equal to a value under test, so a skipped entry cannot go
    // unnoticed.
    for (std::size_t at = 595; at <= 655; at += 4) expected[at] = value;
    EXPECT_EQ(ReadFile("CH.PAC"), expected);
  }
}

// Text that is not wholly hex digits, or is empty, gets the plain error; hex digits worth more
// than FF get the range message.
TEST_F(Alpha, RefusedValuesWriteNothing) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "Error!"}, {"1G", "Error!"}, {"G1", "Error!"}, {" 8", "Error!"},
      {"100", "Alpha value must be between 00 and FF"}, {"FFF", "Alpha value must be between 00 and FF"}};
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE("\"" + text + "\"");
    const Outcome outcome = Change({Row("0_tex", 144, 512, 4, 4, 72, 16)}, text);
    ASSERT_TRUE(outcome.failed());
    EXPECT_EQ(FirstLine(outcome.message), message) << outcome.message;
    EXPECT_TRUE(messages_.informed.empty());
    EXPECT_EQ(ReadFile("CH.PAC"), target_);
    EXPECT_FALSE(Exists("CH.PAC.undo"));
  }
}

// A palette has to lie inside its own record, Offset to Offset + Filesize - 1.
// One refused row stops the command before any row is written, even those
// before it in the list.
TEST_F(Alpha, PalettesOutsideTheirRecordAreRefusedBeforeAnyWrite) {
  // Valid and listed first: its alpha bytes, 339 to 399, would already have changed if rows were
  // written as they are checked. The sum in the overflow case, 4294966000, wraps to -1296 in 32
  // bits, so the range test needs wider arithmetic.
  const TextureRow good = Row("0_good", 144, 256, 4, 4, 72, 16);
  const TextureRow cases[] = {
      Row("0_negative_clut", 144, 512, 4, 4, -80, 16),      // into the bytes before the record
      Row("0_next_record", 144, 512, 4, 4, 200, 16),        // into whatever follows it
      Row("0_many_colours", 144, 512, 4, 4, 72, 65535),     // 65,535 entries across the file
      Row("0_one_byte_over", 143, 512, 4, 4, 72, 16),       // the last alpha byte just past the record
      Row("0_record_past_end", 144, 1000, 4, 4, 8, 16),     // the record itself runs past the file
      Row("0_record_before", 144, -100, 4, 4, 8, 16),       // and before it
      Row("0_overflow", 144, 2147483000, 4, 4, 2147483000, 16),
  };
  for (const TextureRow& bad : cases) {
    SCOPED_TRACE(bad.text);
    const Outcome outcome = Change({good, bad}, "80");
    ASSERT_TRUE(outcome.failed());
    EXPECT_EQ(FirstLine(outcome.message), "Error!");
    EXPECT_NE(outcome.message.find("row " + bad.text), std::string::npos) << outcome.message;
    EXPECT_EQ(ReadFile("CH.PAC"), target_);
    EXPECT_FALSE(Exists("CH.PAC.undo"));
  }
}

// The records cover 512 to 655 and 600 to 699. Each palette fits its own record, the second with
// alpha bytes 619 to 679, so the overlap alone causes the refusal.
TEST_F(Alpha, OverlappingRecordsAreRefused) {
  // The second row's record starts inside the first one's.
  const Outcome outcome =
      Change({Row("0_first", 144, 512, 4, 4, 72, 16), Row("0_inside", 100, 600, 4, 4, 8, 16)}, "80");
  ASSERT_TRUE(outcome.failed());
  EXPECT_NE(outcome.message.find("overlaps the record of row"), std::string::npos) << outcome.message;
  EXPECT_EQ(ReadFile("CH.PAC"), target_);
}

// Zero colours is a success with nothing to do, so the message counts 0 rows and names no journal.
TEST_F(Alpha, RowsWithoutColoursWriteNothing) {
  ASSERT_FALSE(Change({Row("0_none", 0, 512, 4, 4, 72, 0)}, "80").failed());
  EXPECT_EQ(messages_.informed, std::vector<std::string>{kChanged + "80\n0 rows written into CH.PAC"});
  EXPECT_EQ(ReadFile("CH.PAC"), target_);
  EXPECT_FALSE(Exists("CH.PAC.undo"));
}

TEST_F(Alpha, EmptyListAndNoSelection) {
  PlainTextureList list;
  ArchiveBytes archive = test_support::ArchiveOf("CH.PAC");
  EXPECT_FALSE(Shown(messages_, ChangePaletteAlpha(list, {}, "80", archive, messages_)).failed());
  list.Append(Row("0_tex", 144, 512, 4, 4, 72, 16));
  EXPECT_FALSE(Shown(messages_, ChangePaletteAlpha(list, {}, "", archive, messages_)).failed());
  EXPECT_EQ(messages_.informed,
            (std::vector<std::string>{"List Empty!", kChanged + "\n0 textures: select rows first"}));
  EXPECT_EQ(ReadFile("CH.PAC"), target_);
}

TEST_F(Alpha, MissingTargetIsNotCreated) {
  PlainTextureList list;
  list.Append(Row("0_tex", 144, 512, 4, 4, 72, 16));
  ArchiveBytes archive = test_support::ArchiveOf("CH.PAC");
  std::filesystem::remove("CH.PAC");
  // Wine, unlike Windows and POSIX systems, keeps the name of a removed file
  // that the scan still holds open.
  if (test_support::Exists("CH.PAC")) GTEST_SKIP() << "the removed archive's name stays while it is open";
  const Outcome outcome = Shown(messages_, ChangePaletteAlpha(list, {1}, "80", archive, messages_));
  ASSERT_TRUE(outcome.failed());
  EXPECT_EQ(FirstLine(outcome.message), "Error!");
  EXPECT_FALSE(Exists("CH.PAC"));
  EXPECT_FALSE(Exists("CH.PAC.undo"));
}

// `leadingValue` reads hex digits up to the first other character and stops growing at 0x7FFFFFFF.
// `byte` is set only when the whole text is hex and worth at most 0xFF: "0ff" passes with three
// digits, while "1G" leads with 1 but has no byte.
TEST(AlphaText, OneReadingServesTheValueTestAndTheStrictConversion) {
  struct Case {
    const char* text;
    std::int64_t leading;
    std::optional<std::uint8_t> byte;
  };
  const Case cases[] = {{"80", 0x80, 0x80}, {"7", 7, 7},     {"aB", 0xAB, 0xAB}, {"", 0, std::nullopt},
                        {"1G", 1, std::nullopt}, {"G1", 0, std::nullopt}, {"100", 0x100, std::nullopt},
                        {"0ff", 0xFF, 0xFF}, {"FFFFFFFFFFFF", 0x7FFFFFFF, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const AlphaText alpha = ParseAlphaText(c.text);
    EXPECT_EQ(alpha.leadingValue, c.leading);
    EXPECT_EQ(alpha.byte, c.byte);
  }
}

// On a scanned archive the palette found from CLUT Offset is the record's
// own, and the next scan lists the same rows.
TEST(AlphaOnScannedArchive, ChangesOnlyTheSelectedRecordsAlphaBytes) {
  ScratchFolder folder;
  const fixture::BuiltArchive built = fixture::Build(test_support::OneSection(
      fixture::Layout::kCh2, 38,
      {fixture::Picture(fixture::Pattern::kRings, "a", 16, 16, 256),
       fixture::Picture(fixture::Pattern::kChecker, "b", 8, 8, 16)}));
  test_support::Scanned scanned = test_support::WriteAndScan(built, fixture::Layout::kCh2);
  RecordingMessages messages;
  ASSERT_FALSE(Shown(messages, ChangePaletteAlpha(scanned.list, {2}, "3c", scanned.archive, messages)).failed());

  ByteArray expected = built.bytes;
  const std::int64_t palette = built.records[38][1] + 64 + 32;
  for (int e = 0; e < 16; ++e) expected[static_cast<std::size_t>(palette + 4 * e + 3)] = 0x3C;
  EXPECT_EQ(ReadFile("CH2.PAC"), expected);
  // The copy the preview and the export read shows the new bytes too, and
  // a second change needs no new scan.
  EXPECT_EQ(scanned.archive.Read(0, scanned.archive.size()), expected);
  ASSERT_FALSE(Shown(messages, ChangePaletteAlpha(scanned.list, {2}, "3d", scanned.archive, messages)).failed());
  EXPECT_EQ(test_support::Scan("CH2.PAC").list.rows(), built.rows);
}

}  // namespace
}  // namespace pluckor
