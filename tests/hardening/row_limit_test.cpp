// The list report and All Textures count rows in 16 bits: both refuse a list
// past their limit before writing anything, and serve a list right at it,
// down to its last row.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/file_access.h"
#include "archive/scan.h"
#include "commands/export_command.h"
#include "commands/report_command.h"
#include "commands/scan_command.h"
#include "tests/fixture/archive_builder.h"
#include "tests/fixture/canned_archives.h"
#include "tests/fixture/pictures.h"
#include "tests/hardening/support.h"

namespace pluckor::hardening {
namespace {

using ::testing::HasSubstr;

// One 4 x 4 texture of 16 colours at offset 0: its 64-byte header, 8 pixel
// bytes and a 64-byte palette.
constexpr int kRecordSize = 64 + 8 + 64;

ArchiveBytes OneTextureArchive() {
  file_access::WriteNew("CH.PAC", ByteArray(kRecordSize, 0x5A));
  return ArchiveBytes::Open("CH.PAC");
}

// `count` rows whose colour count no template serves, so that the export
// visits them and skips them, then the real texture as the last row.
PlainTextureList RowsEndingWithTexture(int count) {
  PlainTextureList list;
  for (int i = 1; i < count; ++i) list.Append({"1_row" + std::to_string(i), 64, 0, 1, 1, 56, 0});
  list.Append({"2_last", kRecordSize, 0, 4, 4, 64, 16});
  return list;
}

std::int64_t LineCount(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::int64_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

using RowLimitTest = InScratchDirectory;

TEST_F(RowLimitTest, ReportServesItsLimitAndRefusesOneMoreBeforeWriting) {
  RecordingMessages messages;
  const PlainTextureList atLimit = RowsEndingWithTexture(kMaxReportRows);
  ASSERT_FALSE(Shown(messages, SaveListReport(atLimit, "CH.PAC")).failed());
  EXPECT_EQ(LineCount("CH.PAC.txt"), 2 + kMaxReportRows);

  const PlainTextureList pastLimit = RowsEndingWithTexture(kMaxReportRows + 1);
  const Outcome refused = Shown(messages, SaveListReport(pastLimit, "CH2.PAC"));
  ASSERT_TRUE(refused.failed());
  EXPECT_THAT(refused.message, HasSubstr(std::to_string(kMaxReportRows)));
  EXPECT_THAT(refused.message, HasSubstr("CH2.PAC.txt"));
  EXPECT_FALSE(std::filesystem::exists("CH2.PAC.txt"));
  EXPECT_EQ(messages.informed, std::vector<std::string>{"List saved to CH.PAC.txt"});
}

TEST_F(RowLimitTest, ExportAllReachesTheLastRowAtItsLimitAndRefusesOneMoreBeforeWriting) {
  const ArchiveBytes archive = OneTextureArchive();
  RecordingMessages messages;
  ASSERT_FALSE(Shown(messages, ExportAll(RowsEndingWithTexture(kMaxExportAllRows), archive, messages)).failed());
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size("2_last.bmp")), kRecordSize - 10);
  ASSERT_EQ(messages.informed.size(), 1u);
  EXPECT_THAT(messages.informed[0], HasSubstr(std::to_string(kMaxExportAllRows - 1) + " rows were skipped"));

  std::filesystem::remove("2_last.bmp");
  const Outcome refused = Shown(messages, ExportAll(RowsEndingWithTexture(kMaxExportAllRows + 1), archive, messages));
  ASSERT_TRUE(refused.failed());
  EXPECT_THAT(refused.message, HasSubstr(std::to_string(kMaxExportAllRows)));
  EXPECT_FALSE(std::filesystem::exists("2_last.bmp"));

  // The batch front end's export of every row knows no such limit.
  ASSERT_FALSE(
      Shown(messages, ExportEveryRow(RowsEndingWithTexture(kMaxExportAllRows + 1), archive, messages)).failed());
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size("2_last.bmp")), kRecordSize - 10);
}

TEST_F(RowLimitTest, SelectedTexturesReachARowFarPastBothLimits) {
  PlainTextureList list = RowsEndingWithTexture(2 * kMaxReportRows + 3);
  RecordingMessages messages;
  ASSERT_FALSE(Shown(messages, ExportSelected(list, {list.RowCount()}, OneTextureArchive(), messages)).failed());
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size("2_last.bmp")), kRecordSize - 10);
}

TEST_F(RowLimitTest, ScanListsAnArchiveOfMoreRowsThanTheReportCanHold) {
  const fixture::StreamedArchive written =
      fixture::WriteLargeArchive("CH2.PAC", fixture::Layout::kCh2, {kMaxReportRows + 1, 0});
  PlainTextureList list;
  ArchiveBytes archive;
  ASSERT_FALSE(ScanArchive("CH2.PAC", list, archive).failed());
  EXPECT_EQ(list.rows(), written.rows);

  RecordingMessages messages;
  EXPECT_TRUE(Shown(messages, SaveListReport(list, "CH2.PAC")).failed());
  EXPECT_TRUE(Shown(messages, ExportAll(list, archive, messages)).failed());
  EXPECT_FALSE(std::filesystem::exists("CH2.PAC.txt"));
}

// Sections 22 to 37 of CH2.PAC share the delta 4, so sections that share
// their base with the next one all reach the same table. Sixteen walks over
// one table of a thousand textures promise more rows than the file has
// 32-byte entries; the scan stops at that bound instead of listing them all.
TEST_F(RowLimitTest, ScanStopsWhereTheTablesPromiseMoreRowsThanTheFileHolds) {
  fixture::ArchiveSpec recipe{fixture::Layout::kCh2, std::vector<fixture::SectionSpec>(38), std::nullopt};
  for (int section = 22; section < 37; ++section) recipe.sections[static_cast<std::size_t>(section)].sizeUnits = 0;
  for (int k = 0; k < 1000; ++k) {
    recipe.sections[37].textures.push_back(
        fixture::Picture(fixture::Pattern::kChecker, "t" + std::to_string(k), 4, 4, 16));
  }
  const fixture::BuiltArchive built = fixture::Build(recipe);
  file_access::WriteNew("CH2.PAC", built.bytes);

  PlainTextureList list;
  ArchiveBytes archive;
  const Outcome outcome = ScanArchive("CH2.PAC", list, archive);
  ASSERT_TRUE(outcome.failed());
  EXPECT_THAT(outcome.message, HasSubstr("more rows than the file can hold"));
  EXPECT_THAT(outcome.message, HasSubstr("section 3"));
  EXPECT_LE(static_cast<std::int64_t>(list.RowCount()), static_cast<std::int64_t>(built.bytes.size()) / 32);
  EXPECT_GE(list.RowCount(), 1000);
}

}  // namespace
}  // namespace pluckor::hardening
