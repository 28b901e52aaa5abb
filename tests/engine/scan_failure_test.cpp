/*
 * Scans damaged, shortened and missing archives and checks that each scan fails with a message
 * naming the file, and the place where that is known, while the rows found earlier stay listed.
 * The damaged ones start from a healthy recipe that is changed, built, written and scanned; the
 * generator's own rows and offsets give the expected result. Shortened files are cut from healthy
 * bytes instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/scan.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/layout_tables.h"
#include "tests/fixture/pictures.h"

namespace pluckor {
namespace {

using fixture::Layout;
using test_support::ScratchFolder;

// A hostile archive: a CH.PAC with textures in sections 0 and 1, damaged by
// `damage`, which returns the texts the failure message must hold.
struct FailureCase {
  std::string what;
  std::function<std::vector<std::string>(fixture::ArchiveSpec&)> damage;
  int failingSection;  // -1: the failure comes before any section
  // Called after the build, since these texts depend on offsets that do not exist while the recipe
  // is being damaged. Cases that leave it out have no such text to check.
  std::function<std::vector<std::string>(const fixture::BuiltArchive&)> position = nullptr;
};

std::string At(std::int64_t position) { return "at byte " + std::to_string(position); }

// Textures sit only in sections 0 and 1, so damage in a later section leaves both rows to be kept,
// and damage in section 1 still leaves the one from section 0.
fixture::ArchiveSpec Healthy() {
  fixture::ArchiveSpec recipe{Layout::kCh, std::vector<fixture::SectionSpec>(fixture::SectionCount(Layout::kCh)),
                            std::nullopt};
  recipe.sections[0].textures = {fixture::Picture(fixture::Pattern::kRings, "first", 8, 8, 16)};
  recipe.sections[1].textures = {fixture::Picture(fixture::Pattern::kStripes, "second", 8, 8, 256)};
  return recipe;
}

TEST(ScanFailures, StopWithAMessageAndKeepTheRowsBefore) {
  const FailureCase cases[] = {
      {"section table too short for the walk",
       [](fixture::ArchiveSpec& recipe) {
         // A last index of 40 gives 41 entries, 0 to 40. The walk goes on to section 41, whose
         // entry would lie at 2056 + 4 * 41 = 2220.
         recipe.lastSectionIndex = 40;
         return std::vector<std::string>{"section 41", At(2056 + 4 * 41), "41 entries"};
       },
       41},
      {"route leading outside the file",
       [](fixture::ArchiveSpec& recipe) {
         // The last route number is added in plain bytes, so the table is sought at the section
         // base + 4 + 8 + 8 + 16777216 + 120, far past the end. The failure shows when its count
         // is read.
         recipe.sections[5].route = {0, 0, 0x01000000};
         return std::vector<std::string>{"section 5", "texture count"};
       },
       5,
       [](const fixture::BuiltArchive& built) {
         return std::vector<std::string>{At(built.sectionBases[5] + 4 + 8 + 8 + 0x01000000 + 120)};
       }},
      {"route sum overflowing 32 bits",
       [](fixture::ArchiveSpec& recipe) {
         // The first route number is multiplied by 8: 4 + 8 + 8 * 2147483647 = 17179869188 past
         // the base. The expected value is worked out in 64 bits so that this test does not
         // overflow as well.
         recipe.sections[3].route = {0x7FFFFFFF, 0, 0};
         return std::vector<std::string>{"section 3", "overflows 32 bits"};
       },
       3,
       [](const fixture::BuiltArchive& built) {
         return std::vector<std::string>{std::to_string(built.sectionBases[3] + 4 + 8 + 8 * std::int64_t{0x7FFFFFFF})};
       }},
      {"huge texture count",
       [](fixture::ArchiveSpec& recipe) {
         // The count can be read, so the failure comes one step later, at the entries, which begin
         // 16 bytes into the table.
         recipe.sections[2].count = 0x7FFFFFFF;
         return std::vector<std::string>{"section 2", "2147483647 entries"};
       },
       2, [](const fixture::BuiltArchive& built) { return std::vector<std::string>{At(*built.tables[2] + 16)}; }},
      {"negative texture count",
       [](fixture::ArchiveSpec& recipe) {
         // Read as a signed 32-bit number this is -1, and it is refused at the count field itself,
         // before the entries are looked at.
         recipe.sections[2].count = 0xFFFFFFFF;
         return std::vector<std::string>{"section 2", "negative"};
       },
       2, [](const fixture::BuiltArchive& built) { return std::vector<std::string>{At(*built.tables[2])}; }},
      {"record header outside the file",
       [](fixture::ArchiveSpec& recipe) {
         recipe.sections[1].textures.push_back(fixture::Picture(fixture::Pattern::kRings, "far", 8, 8, 16));
         // Relative offsets count from the table's start, and the failing read lies 32 bytes into
         // the record, hence the + 32 in the expected position.
         recipe.sections[1].textures.back().relativeOffset = 0x10000000;
         return std::vector<std::string>{"section 1", "header"};
       },
       1,
       [](const fixture::BuiltArchive& built) {
         return std::vector<std::string>{At(*built.tables[1] + 0x10000000 + 32)};
       }},
      {"record header before the file",
       [](fixture::ArchiveSpec& recipe) {
         // As a signed number this is -2147483648, which puts the record before byte 0. Only the
         // section and the word "header" are checked here.
         recipe.sections[1].textures.back().relativeOffset = 0x80000000;
         return std::vector<std::string>{"section 1", "header"};
       },
       1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    fixture::ArchiveSpec recipe = Healthy();
    std::vector<std::string> expected = c.damage(recipe);
    const fixture::BuiltArchive built = fixture::Build(recipe);
    // The generator must agree on the failing section, or its rows would be the wrong measure for
    // the scan.
    ASSERT_EQ(built.failingSection, c.failingSection);
    if (c.position) {
      for (std::string& text : c.position(built)) expected.push_back(std::move(text));
    }

    const test_support::Scanned scanned = test_support::WriteAndScan(built, Layout::kCh);
    ASSERT_TRUE(scanned.outcome.failed());
    // Finding the text at position 0 with rfind means that the message starts with it.
    EXPECT_EQ(scanned.outcome.message.rfind("CH.PAC: ", 0), 0u) << scanned.outcome.message;
    for (const std::string& text : expected) {
      EXPECT_NE(scanned.outcome.message.find(text), std::string::npos) << scanned.outcome.message << "\nlacks " << text;
    }
    EXPECT_EQ(scanned.list.rows(), built.rows);
    EXPECT_FALSE(built.rows.empty());
    // A failed scan must still leave the archive open and readable in full.
    EXPECT_EQ(scanned.archive.Read(0, scanned.archive.size()), built.bytes);
  }
}

// Files cut short before or inside the archive header.
TEST(ScanFailures, ShortFilesFailNamingTheFileAndPosition) {
  // A file of 2052 bytes ends just before byte 2052, the first position needed. One byte more gets
  // past that, and the failure moves to 2058. At 2100 bytes the file ends 44 bytes into the
  // section table, which starts at 2056.
  const std::pair<std::size_t, std::string> cases[] = {
      {0, "empty"}, {1, At(2052)}, {2052, At(2052)}, {2053, At(2058)}, {2100, "section table"}};
  const ByteArray whole = fixture::Build(Healthy()).bytes;
  for (const auto& [length, text] : cases) {
    // The same bytes go under both archive names, as the header positions expected are the same
    // for both.
    for (const Layout layout : fixture::kLayouts) {
      SCOPED_TRACE(std::to_string(length) + " bytes of " + fixture::ArchiveName(layout));
      ScratchFolder folder;
      test_support::WriteFile(fixture::ArchiveName(layout), ByteArray(whole.begin(), whole.begin() + length));
      const test_support::Scanned scanned = test_support::Scan(fixture::ArchiveName(layout));
      ASSERT_TRUE(scanned.outcome.failed());
      EXPECT_EQ(scanned.outcome.message.rfind(fixture::ArchiveName(layout) + ": ", 0), 0u);
      EXPECT_NE(scanned.outcome.message.find(text), std::string::npos) << scanned.outcome.message;
      EXPECT_EQ(scanned.list.RowCount(), 0);
      EXPECT_EQ(scanned.archive.size(), static_cast<std::int64_t>(length));
    }
  }
}

// A file that ends inside a section: the sections before it are listed.
TEST(ScanFailures, TruncatedArchiveKeepsTheSectionsBeforeTheCut) {
  ScratchFolder folder;
  const fixture::BuiltArchive built = fixture::Build(Healthy());
  // Section 30 keeps six bytes, so the field at base + 4 has only two bytes left and cannot be
  // read whole.
  const std::int64_t cut = built.sectionBases[30] + 6;
  test_support::WriteFile("CH.PAC", ByteArray(built.bytes.begin(), built.bytes.begin() + cut));
  const test_support::Scanned scanned = test_support::Scan("CH.PAC");
  ASSERT_TRUE(scanned.outcome.failed());
  EXPECT_NE(scanned.outcome.message.find("section 30"), std::string::npos) << scanned.outcome.message;
  EXPECT_NE(scanned.outcome.message.find(At(built.sectionBases[30] + 4)), std::string::npos)
      << scanned.outcome.message;
  EXPECT_EQ(scanned.list.rows(), built.rows);
}

TEST(ScanFailures, MissingArchiveFailsAndIsNotCreated) {
  ScratchFolder folder;
  const test_support::Scanned scanned = test_support::Scan("CH2.PAC");
  ASSERT_TRUE(scanned.outcome.failed());
  EXPECT_EQ(scanned.outcome.message.rfind("CH2.PAC: ", 0), 0u) << scanned.outcome.message;
  // Opening must not leave an empty file behind under the missing name.
  EXPECT_TRUE(folder.Files().empty());
  EXPECT_FALSE(scanned.archive.isOpen());
}

}  // namespace
}  // namespace pluckor
