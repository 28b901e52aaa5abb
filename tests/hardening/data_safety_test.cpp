// The import and the alpha change write into the archive in place. Only the
// bytes that belong to the selected rows change (the record body for the
// import, the palette's alpha bytes for the alpha change), and the archive
// never grows or shrinks. A row that fails leaves the whole archive as it
// was: both commands check every row before their first write.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/file_access.h"
#include "tests/fixture/canned_archives.h"
#include "tests/hardening/support.h"
#include "tests/support/archive_of.h"
#include "commands/export_command.h"
#include "texture/bmp_header.h"
#include "commands/import_command.h"
#include "commands/alpha_command.h"

namespace pluckor::hardening {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr std::uint8_t kAlpha = 0x3C;
constexpr const char* kAlphaText = "3c";

// Positions of an archive that a command may write, one flag per byte.
using Mask = std::vector<bool>;

// The record bodies, Offset + 64 to Offset + Filesize - 1, of `rows`.
Mask RecordBodies(std::size_t size, const std::vector<TextureRow>& rows) {
  Mask mask(size, false);
  for (const TextureRow& row : rows) {
    const std::int64_t offset = row.offset;
    for (std::int64_t at = offset + kRecordHeaderSize; at < offset + row.filesize; ++at) {
      mask[static_cast<std::size_t>(at)] = true;
    }
  }
  return mask;
}

// The palette's alpha bytes, Offset + CLUT Offset + 11 + 4t, of `rows`.
Mask AlphaBytes(std::size_t size, const std::vector<TextureRow>& rows) {
  Mask mask(size, false);
  for (const TextureRow& row : rows) {
    const std::int64_t first = std::int64_t{row.offset} + row.clutOffset + 11;
    for (std::int64_t t = 0; t < row.colors; ++t) mask[static_cast<std::size_t>(first + 4 * t)] = true;
  }
  return mask;
}

// Empty when `after` differs from `before` exactly where `changed` is set;
// otherwise names the first byte that breaks it.
std::string ChangesOutside(const ByteArray& before, const ByteArray& after, const Mask& changed) {
  if (after.size() != before.size()) {
    return "the archive's length changed from " + std::to_string(before.size()) + " to " + std::to_string(after.size());
  }
  for (std::size_t at = 0; at < before.size(); ++at) {
    if ((after[at] != before[at]) != changed[at]) {
      return "byte " + std::to_string(at) + (changed[at] ? " was not written" : " changed");
    }
  }
  return {};
}

// The small fixture's names are all different, so a row's file is its text.
std::string BmpOf(const TextureRow& row) { return row.text + ".bmp"; }

// Exports `rows` and inverts every byte of each file after its 54-byte
// header, so that importing it back changes every byte of the record body
// (no palette of the fixture has the alpha 128 that the import writes).
void ExportEdited(const std::string& name, const std::vector<TextureRow>& rows) {
  std::vector<int> all;
  for (int number = 1; number <= static_cast<int>(rows.size()); ++number) all.push_back(number);
  RecordingMessages messages;
  ASSERT_FALSE(
      Shown(messages, ExportSelected(ListOf(rows, all).list, all, ArchiveBytes::Open(name), messages)).failed());
  for (const TextureRow& row : rows) {
    ByteArray bmp = file_access::ReadWhole(BmpOf(row));
    for (std::size_t at = kBmpHeaderSize; at < bmp.size(); ++at) bmp[at] = static_cast<std::uint8_t>(~bmp[at]);
    file_access::WriteNew(BmpOf(row), bmp);
  }
}

Outcome Import(const ChosenRows& list, ArchiveBytes& archive, Messages& messages) {
  return Shown(messages, ImportSelected(list.list, list.numbers, archive, messages));
}

Outcome ChangeAlpha(const ChosenRows& list, ArchiveBytes& archive, Messages& messages) {
  return Shown(messages, ChangePaletteAlpha(list.list, list.numbers, kAlphaText, archive, messages));
}

Outcome RunOnFile(Outcome (*command)(const ChosenRows&, ArchiveBytes&, Messages&), const ChosenRows& list,
                  const std::string& name, Messages& messages) {
  ArchiveBytes archive = test_support::ArchiveOf(name);
  return command(list, archive, messages);
}

Mask Nothing(std::size_t size, const std::vector<TextureRow>&) { return Mask(size, false); }

using DataSafetyTest = PerLayout;

TEST_P(DataSafetyTest, ImportChangesOnlyTheSelectedRecordBodies) {
  const fixture::BuiltArchive built = WriteSmallArchive(layout());
  const std::vector<int> selected = {1, 3, 5};
  std::vector<TextureRow> chosen;
  for (const int number : selected) chosen.push_back(built.rows[static_cast<std::size_t>(number - 1)]);
  ExportEdited(archiveName(), chosen);

  RecordingMessages messages;
  ASSERT_FALSE(RunOnFile(Import, ListOf(built.rows, selected), archiveName(), messages).failed());
  EXPECT_EQ(ChangesOutside(built.bytes, file_access::ReadWhole(archiveName()),
                           RecordBodies(built.bytes.size(), chosen)),
            "");
}

TEST_P(DataSafetyTest, AlphaChangeWritesOnlyThePaletteAlphaBytes) {
  const fixture::BuiltArchive built = WriteSmallArchive(layout());
  const std::vector<int> selected = {2, 3, 6};
  std::vector<TextureRow> chosen;
  for (const int number : selected) chosen.push_back(built.rows[static_cast<std::size_t>(number - 1)]);

  RecordingMessages messages;
  ASSERT_FALSE(RunOnFile(ChangeAlpha, ListOf(built.rows, selected), archiveName(), messages).failed());
  const ByteArray after = file_access::ReadWhole(archiveName());
  ASSERT_EQ(after.size(), built.bytes.size());
  const Mask alphaBytes = AlphaBytes(after.size(), chosen);
  for (std::size_t at = 0; at < after.size(); ++at) {
    ASSERT_EQ(after[at], alphaBytes[at] ? kAlpha : built.bytes[at]) << "byte " << at;
  }
}

// A way to make the second of three selected rows fail: by spoiling its row
// values or its exported file.
struct RowFault {
  const char* what;
  std::function<void(TextureRow& row, std::int64_t archiveSize)> spoilRow;
  std::function<void(const std::string& bmp)> spoilFile;
};

void Resize(const std::string& file, std::int64_t by) {
  fs::resize_file(file, static_cast<std::uintmax_t>(static_cast<std::int64_t>(fs::file_size(file)) + by));
}

using Command = Outcome (*)(const ChosenRows&, ArchiveBytes&, Messages&);

// Runs `command` over rows 1 to 3 with row 2 spoiled by each fault in turn:
// the command fails and nothing changes but what `written` allows of row 1.
void ExpectFailingRowStopsCleanly(const fixture::BuiltArchive& built, const std::string& name, Command command,
                                  const std::vector<RowFault>& faults,
                                  Mask (*written)(std::size_t, const std::vector<TextureRow>&)) {
  const std::vector<TextureRow> firstThree(built.rows.begin(), built.rows.begin() + 3);
  for (const RowFault& fault : faults) {
    SCOPED_TRACE(fault.what);
    file_access::WriteNew(name, built.bytes);
    ExportEdited(name, firstThree);
    std::vector<TextureRow> rows = built.rows;
    if (fault.spoilRow) fault.spoilRow(rows[1], static_cast<std::int64_t>(built.bytes.size()));
    if (fault.spoilFile) fault.spoilFile(BmpOf(rows[1]));

    RecordingMessages messages;
    const Outcome outcome = RunOnFile(command, ListOf(rows, {1, 2, 3}), name, messages);
    EXPECT_TRUE(outcome.failed());
    EXPECT_NE(outcome.message, "");
    EXPECT_THAT(messages.informed, ::testing::IsEmpty());
    EXPECT_EQ(ChangesOutside(built.bytes, file_access::ReadWhole(name), written(built.bytes.size(), {rows[0]})), "");
  }
}

Mask NothingWritten(std::size_t size, const std::vector<TextureRow>&) { return Mask(size, false); }

TEST_P(DataSafetyTest, FailingImportRowLeavesTheWholeArchiveUntouched) {
  const std::vector<RowFault> faults = {
      {"file one byte longer", nullptr, [](const std::string& bmp) { Resize(bmp, 1); }},
      {"file one byte shorter", nullptr, [](const std::string& bmp) { Resize(bmp, -1); }},
      {"file cut inside its header", nullptr, [](const std::string& bmp) { fs::resize_file(bmp, 30); }},
      {"file that is not a BMP", nullptr,
       [](const std::string& bmp) {
         ByteArray bytes = file_access::ReadWhole(bmp);
         bytes[0] = 'X';
         file_access::WriteNew(bmp, bytes);
       }},
      {"file missing", nullptr, [](const std::string& bmp) { fs::remove(bmp); }},
      {"record past the archive's end",
       [](TextureRow& row, std::int64_t size) { row.offset = static_cast<std::int32_t>(size - kRecordHeaderSize); },
       nullptr},
      {"record past 32 bits", [](TextureRow& row, std::int64_t) { row.offset = 2147483600; }, nullptr},
      {"record before the archive's start", [](TextureRow& row, std::int64_t) { row.offset = -64; }, nullptr},
      {"more colours than the file holds", [](TextureRow& row, std::int64_t) { row.colors = 65535; }, nullptr},
  };
  ExpectFailingRowStopsCleanly(WriteSmallArchive(layout()), archiveName(), Import, faults, NothingWritten);
}

TEST_P(DataSafetyTest, FailingAlphaRowLeavesItselfAndLaterRowsUntouched) {
  const std::vector<RowFault> faults = {
      {"palette past the archive's end",
       [](TextureRow& row, std::int64_t size) { row.clutOffset = static_cast<std::int32_t>(size); }, nullptr},
      {"palette running over the archive's end", [](TextureRow& row, std::int64_t) { row.colors = 65535; }, nullptr},
      {"palette past 32 bits", [](TextureRow& row, std::int64_t) { row.clutOffset = 2147483647; }, nullptr},
      {"palette before the archive's start", [](TextureRow& row, std::int64_t) { row.offset = -1000; }, nullptr},
  };
  ExpectFailingRowStopsCleanly(WriteSmallArchive(layout()), archiveName(), ChangeAlpha, faults, Nothing);
}

// A Filesize that runs into the next row's record, with a file that fits the
// record it claims: the import would write into the other texture, so it is
// refused by name before anything is written.
TEST_P(DataSafetyTest, ImportOfARecordRunningIntoTheNextIsRefusedByName) {
  const fixture::BuiltArchive built = WriteSmallArchive(layout());
  std::vector<TextureRow> rows = built.rows;
  const std::int32_t next = rows[1].offset - rows[0].offset;
  ASSERT_GT(next, 0);
  rows[0].filesize = next + 64;
  ExportEdited(archiveName(), {rows[0]});

  RecordingMessages messages;
  const Outcome outcome = RunOnFile(Import, ListOf(rows, {1}), archiveName(), messages);
  ASSERT_TRUE(outcome.failed());
  EXPECT_THAT(outcome.message, HasSubstr("row " + rows[0].text + ": its record overlaps the record of row " +
                                         rows[1].text + "; nothing was written"));
  EXPECT_EQ(file_access::ReadWhole(archiveName()), built.bytes);
  EXPECT_FALSE(fs::exists(archiveName() + ".undo"));
}

TEST_P(DataSafetyTest, UnwritableTargetGivesAnErrorNamingItAndChangesNothing) {
  const fixture::BuiltArchive built = WriteSmallArchive(layout());
  const std::string name = archiveName();
  ExportEdited(name, {built.rows[0]});
  for (const Command command : {Import, ChangeAlpha}) {
    RecordingMessages messages;
    {
      const ReadOnlyFile readOnly(name);
      const Outcome outcome = RunOnFile(command, ListOf(built.rows, {1}), name, messages);
      ASSERT_TRUE(outcome.failed());
      EXPECT_THAT(outcome.message, HasSubstr(name + ": cannot open for writing"));
    }
    EXPECT_EQ(file_access::ReadWhole(name), built.bytes);

    ArchiveBytes scanned = test_support::ArchiveOf(name);
    fs::remove(name);
    const Outcome outcome = command(ListOf(built.rows, {1}), scanned, messages);
    ASSERT_TRUE(outcome.failed());
    // The archive is gone: a command that reads the record first finds the
    // change, one that only writes finds no file to open.
    EXPECT_THAT(outcome.message, ::testing::AnyOf(HasSubstr(name + " changed on disk since it was listed"),
                                                  HasSubstr(name + ": cannot open for writing")));
    EXPECT_FALSE(fs::exists(name)) << "the command created the missing archive";
    EXPECT_THAT(messages.informed, ::testing::IsEmpty());
    file_access::WriteNew(name, built.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, DataSafetyTest, ::testing::ValuesIn(fixture::kLayouts), LayoutTestName);

}  // namespace
}  // namespace pluckor::hardening
