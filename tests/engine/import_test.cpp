#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "texture/bmp_export.h"
#include "texture/bmp_import.h"
#include "texture/row_values.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/pictures.h"

namespace pluckor {
namespace {

using fixture::Layout;
using fixture::Pattern;
using test_support::ReadFile;
using test_support::RecordingMessages;
using test_support::ScratchFolder;
using test_support::WriteFile;

// Three textures in CH.PAC, scanned and exported, in a scratch folder.
class Import : public testing::Test {
 protected:
  void SetUp() override {
    scanned_ = test_support::WriteAndScan(
        fixture::Build(test_support::OneSection(Layout::kCh, 0,
                                                {fixture::Picture(Pattern::kGradient, "one", 16, 8, 256),
                                                 fixture::Picture(Pattern::kChecker, "two", 16, 16, 16),
                                                 fixture::Picture(Pattern::kRings, "three", 8, 8, 256)})),
        Layout::kCh);
    ASSERT_FALSE(scanned_.outcome.failed()) << scanned_.outcome.message;
    ASSERT_EQ(scanned_.list.RowCount(), 3);
    RecordingMessages messages;
    ASSERT_FALSE(ExportAll(scanned_.list, scanned_.archive, messages).failed());
    before_ = scanned_.archive.Read(0, scanned_.archive.size());
  }

  const TextureRow& RowAt(int number) const { return scanned_.list.Row(number); }
  std::string BmpOf(int number) const { return BmpFileName(RowAt(number).text); }

  // The archive as `before_` with every palette alpha byte of the row at 128.
  void ExpectAlpha128(ByteArray& expected, int number) const {
    const TextureRow& row = RowAt(number);
    const std::int64_t paletteStart = RowValue(row, kOffset) + RowValue(row, kFilesize) - 4 * RowValue(row, kColors);
    for (std::int64_t e = 0; e < RowValue(row, kColors); ++e) expected[static_cast<std::size_t>(paletteStart + 4 * e + 3)] = 128;
  }

  ScratchFolder folder_;
  test_support::Scanned scanned_;
  ByteArray before_;
};

TEST_F(Import, UneditedFilesChangeOnlyTheAlphaBytes) {
  scanned_.list.SelectAll();
  RecordingMessages messages;
  ASSERT_FALSE(ImportSelected(scanned_.list, "CH.PAC", messages).failed());
  EXPECT_EQ(messages.informed, std::vector<std::string>{"Files Imported Successfully!"});
  ByteArray expected = before_;
  for (int number = 1; number <= 3; ++number) ExpectAlpha128(expected, number);
  EXPECT_EQ(ReadFile("CH.PAC"), expected);
}

TEST_F(Import, EditedPixelsAndPaletteGoBackIntoTheRecord) {
  // Row 2: 16 colours, F = 256, the palette at file bytes 54..117, pixels from 118.
  ByteArray bmp = ReadFile(BmpOf(2));
  ASSERT_EQ(bmp.size(), 246u);
  std::fill(bmp.begin(), bmp.begin() + 54, 0xEE);  // the header is not read
  bmp[118] = 0x5A;
  bmp.back() = 0xC3;
  std::copy_n(ByteArray{0x30, 0x20, 0x10, 0x40}.begin(), 4, bmp.begin() + 54);
  WriteFile(BmpOf(2), bmp);
  scanned_.list.Select(2);
  RecordingMessages messages;
  ASSERT_FALSE(ImportSelected(scanned_.list, "CH.PAC", messages).failed());

  const auto offset = static_cast<std::size_t>(RowValue(RowAt(2), kOffset));
  ByteArray expected = before_;
  ExpectAlpha128(expected, 2);
  expected[offset + 64] = 0x5A;
  expected[offset + 191] = 0xC3;
  std::copy_n(ByteArray{0x10, 0x20, 0x30, 0x80}.begin(), 4, expected.begin() + static_cast<std::ptrdiff_t>(offset + 192));
  EXPECT_EQ(ReadFile("CH.PAC"), expected);
  EXPECT_EQ(test_support::Scan("CH.PAC").list.rows(), scanned_.list.rows());
}

TEST_F(Import, WrongLengthStopsAtThatRow) {
  for (const int change : {+1, -1}) {
    SCOPED_TRACE(change);
    WriteFile("CH.PAC", before_);
    ByteArray bmp = ReadFile(BmpOf(2));
    const ByteArray original = bmp;
    bmp.resize(static_cast<std::size_t>(static_cast<int>(bmp.size()) + change));
    WriteFile(BmpOf(2), bmp);
    scanned_.list.SelectAll();
    RecordingMessages messages;
    const Outcome outcome = ImportSelected(scanned_.list, "CH.PAC", messages);
    ASSERT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.message.rfind("Import file is incorrect size", 0), 0u) << outcome.message;
    EXPECT_TRUE(messages.informed.empty());
    ByteArray expected = before_;
    ExpectAlpha128(expected, 1);  // rows 2 and 3 untouched
    EXPECT_EQ(ReadFile("CH.PAC"), expected);
    WriteFile(BmpOf(2), original);
  }
}

TEST_F(Import, MissingFileStopsAtThatRow) {
  std::filesystem::remove(BmpOf(2));
  scanned_.list.SelectAll();
  RecordingMessages messages;
  const Outcome outcome = ImportSelected(scanned_.list, "CH.PAC", messages);
  ASSERT_TRUE(outcome.failed());
  EXPECT_NE(outcome.message.find(BmpOf(2)), std::string::npos) << outcome.message;
  EXPECT_TRUE(messages.informed.empty());
  ByteArray expected = before_;
  ExpectAlpha128(expected, 1);
  EXPECT_EQ(ReadFile("CH.PAC"), expected);
}

TEST_F(Import, NothingHappensInPreviewModeOrWithoutSelection) {
  scanned_.list.SelectAll();
  scanned_.list.SetVisible(false);
  RecordingMessages preview;
  EXPECT_FALSE(ImportSelected(scanned_.list, "CH.PAC", preview).failed());
  EXPECT_TRUE(preview.informed.empty());

  PlainTextureList unselected;
  for (const TextureRow& row : scanned_.list.rows()) unselected.Append(row);
  RecordingMessages none;
  EXPECT_FALSE(ImportSelected(unselected, "CH.PAC", none).failed());
  EXPECT_EQ(none.informed, std::vector<std::string>{"Files Imported Successfully!"});
  EXPECT_EQ(ReadFile("CH.PAC"), before_);
}

TEST_F(Import, MissingTargetIsNotCreated) {
  std::filesystem::remove("CH.PAC");
  scanned_.list.SelectAll();
  RecordingMessages messages;
  const Outcome outcome = ImportSelected(scanned_.list, "CH.PAC", messages);
  ASSERT_TRUE(outcome.failed());
  EXPECT_NE(outcome.message.find("CH.PAC"), std::string::npos) << outcome.message;
  EXPECT_FALSE(test_support::Exists("CH.PAC"));
}

// A target cut inside, at or before the record: nothing is written and the
// file keeps its length.
TEST_F(Import, RecordOutsideTheTargetFails) {
  const std::int64_t offset = RowValue(RowAt(3), kOffset);
  for (const std::int64_t cut : {offset + 100, offset + 64, offset - 1}) {
    SCOPED_TRACE(cut);
    const ByteArray target(before_.begin(), before_.begin() + cut);
    WriteFile("CH.PAC", target);
    scanned_.list.Select(3);
    RecordingMessages messages;
    const Outcome outcome = ImportSelected(scanned_.list, "CH.PAC", messages);
    ASSERT_TRUE(outcome.failed());
    EXPECT_NE(outcome.message.find("CH.PAC"), std::string::npos) << outcome.message;
    EXPECT_EQ(ReadFile("CH.PAC"), target);
  }
}

}  // namespace
}  // namespace pluckor
