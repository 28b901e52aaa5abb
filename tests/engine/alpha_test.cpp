#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "texture/palette_alpha.h"
#include "texture/row_values.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/pictures.h"

namespace pluckor {
namespace {

using test_support::ReadFile;
using test_support::RecordingMessages;
using test_support::ScratchFolder;
using test_support::WriteFile;

// A 1024-byte target whose byte i is i mod 251, and one selected row.
class Alpha : public testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < target_.size(); ++i) target_[i] = static_cast<std::uint8_t>(i % 251);
    WriteFile("CH.PAC", target_);
  }

  Outcome Change(const TextureRow& row, const std::string& text) {
    PlainTextureList list;
    list.Append(Row("0_x", 0, 0, 0, 0, 0, 0));
    list.Append(row);
    list.Select(2);
    return ChangePaletteAlpha(list, text, "CH.PAC", messages_);
  }

  static TextureRow Row(std::string text, std::int64_t filesize, std::int64_t offset, std::int64_t width,
                        std::int64_t length, std::int64_t clutOffset, std::int64_t colors) {
    return test_support::Row(std::move(text), filesize, offset, width, length, clutOffset, colors);
  }

  ScratchFolder folder_;
  ByteArray target_ = ByteArray(1024);
  RecordingMessages messages_;
};

TEST_F(Alpha, WritesTheFourthByteOfEveryPaletteEntry) {
  const std::pair<std::string, std::uint8_t> cases[] = {{"80", 128}, {"7", 7}, {"aB", 0xAB}, {"ff", 255}, {"00", 0}};
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    WriteFile("CH.PAC", target_);
    messages_.informed.clear();
    // O = 512, C = 72, N = 16: alpha bytes at 595, 599, ..., 655.
    ASSERT_FALSE(Change(Row("0_tex", 0, 512, 4, 4, 72, 16), text).failed());
    EXPECT_EQ(messages_.informed, std::vector<std::string>{"Alpha value of Selected Files changed to " + text});
    ByteArray expected = target_;
    for (std::size_t at = 595; at <= 655; at += 4) expected[at] = value;
    EXPECT_EQ(ReadFile("CH.PAC"), expected);
  }
}

TEST_F(Alpha, RefusedValuesWriteNothing) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "Error!"}, {"1G", "Error!"}, {"G1", "Error!"}, {" 8", "Error!"},
      {"100", "Alpha value must be between 00 and FF"}, {"FFF", "Alpha value must be between 00 and FF"}};
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE("\"" + text + "\"");
    const Outcome outcome = Change(Row("0_tex", 0, 512, 4, 4, 72, 16), text);
    ASSERT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.message.rfind(message, 0), 0u) << outcome.message;
    EXPECT_TRUE(messages_.informed.empty());
    EXPECT_EQ(ReadFile("CH.PAC"), target_);
  }
}

TEST_F(Alpha, RowsThatWriteNothing) {
  // No colours, or a palette that does not lie inside the target.
  const std::pair<TextureRow, bool> cases[] = {
      {Row("0_none", 0, 512, 4, 4, 72, 0), false},
      {Row("0_past", 0, 1000, 4, 4, 8, 16), true},
      {Row("0_before", 0, -100, 4, 4, 8, 16), true},
      {Row("0_huge", 0, 2147483000, 4, 4, 2147483000, 16), true},
  };
  for (const auto& [row, fails] : cases) {
    SCOPED_TRACE(row.text);
    messages_.informed.clear();
    const Outcome outcome = Change(row, "80");
    EXPECT_EQ(outcome.failed(), fails) << outcome.message;
    if (fails) {
      EXPECT_EQ(outcome.message.rfind("Error!", 0), 0u) << outcome.message;
    }
    EXPECT_EQ(ReadFile("CH.PAC"), target_);
  }
}

TEST_F(Alpha, EmptyListAndNoSelection) {
  PlainTextureList list;
  EXPECT_FALSE(ChangePaletteAlpha(list, "80", "CH.PAC", messages_).failed());
  list.Append(Row("0_tex", 0, 512, 4, 4, 72, 16));
  EXPECT_FALSE(ChangePaletteAlpha(list, "", "CH.PAC", messages_).failed());
  EXPECT_EQ(messages_.informed,
            (std::vector<std::string>{"List Empty!", "Alpha value of Selected Files changed to "}));
  EXPECT_EQ(ReadFile("CH.PAC"), target_);
}

TEST_F(Alpha, MissingTargetIsNotCreated) {
  std::filesystem::remove("CH.PAC");
  const Outcome outcome = Change(Row("0_tex", 0, 512, 4, 4, 72, 16), "80");
  ASSERT_TRUE(outcome.failed());
  EXPECT_EQ(outcome.message.rfind("Error!", 0), 0u) << outcome.message;
  EXPECT_FALSE(test_support::Exists("CH.PAC"));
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
  scanned.list.Select(2);
  RecordingMessages messages;
  ASSERT_FALSE(ChangePaletteAlpha(scanned.list, "3c", "CH2.PAC", messages).failed());

  ByteArray expected = built.bytes;
  const std::int64_t palette = built.records[38][1] + 64 + 32;
  for (int e = 0; e < 16; ++e) expected[static_cast<std::size_t>(palette + 4 * e + 3)] = 0x3C;
  EXPECT_EQ(ReadFile("CH2.PAC"), expected);
  EXPECT_EQ(test_support::Scan("CH2.PAC").list.rows(), built.rows);
}

}  // namespace
}  // namespace pluckor
