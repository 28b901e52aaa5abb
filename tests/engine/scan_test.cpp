/*
 * Builds archives from recipes with the fixture generator, writes them to disk and checks that the
 * engine's scan reads back what the generator laid out. Many checks end in ExpectScanMatches,
 * which compares the rows, bytes and name of a fresh scan with the built archive. The tests vary
 * section, route, delta, count, record header, name bytes, section size, file name and progress
 * callback. The delta test compares two tables without touching a file. Files go by relative name,
 * so a ScratchFolder has to exist before a test writes or scans.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "archive/delta_tables.h"
#include "archive/scan.h"
#include "commands/scan_command.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/canned_archives.h"
#include "tests/fixture/layout_tables.h"
#include "tests/fixture/pictures.h"

namespace pluckor {
namespace {

using fixture::Layout;
using test_support::OneSection;
using test_support::ScratchFolder;
using test_support::WriteAndScan;

// The result becomes part of the test's name, where GoogleTest takes letters and digits but no
// dot, so the archive's file name would not do here.
std::string LayoutName(const testing::TestParamInfo<Layout>& info) {
  return info.param == Layout::kCh ? "CH" : "CH2";
}

// An 8 by 4 picture, with 16 colours unless the caller asks for another count, is enough where a
// test looks at positions and header values and not at pixels.
fixture::TextureSpec Small(std::string name, int colors = 16) {
  return fixture::Picture(fixture::Pattern::kChecker, std::move(name), 8, 4, colors);
}

// Expects a clean scan that lists exactly what the generator laid out.
void ExpectScanMatches(const fixture::BuiltArchive& built, Layout layout) {
  // A fatal failure here returns from this helper alone; the test that called it goes on.
  ASSERT_FALSE(built.failingSection);
  const test_support::Scanned scanned = WriteAndScan(built, layout);
  EXPECT_FALSE(scanned.outcome.failed()) << scanned.outcome.message;
  EXPECT_EQ(scanned.list.rows(), built.rows);
  EXPECT_EQ(scanned.archive.Read(0, scanned.archive.size()), built.bytes);
  EXPECT_EQ(scanned.archive.name, fixture::ArchiveName(layout));
}

class ScanLayout : public testing::TestWithParam<Layout> {
 protected:
  ScratchFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(BothArchives, ScanLayout, testing::Values(Layout::kCh, Layout::kCh2), LayoutName);

TEST_P(ScanLayout, ListsTheCannedArchivesAsGenerated) {
  for (const fixture::ArchiveSpec& recipe : {fixture::SmallFixture(GetParam()), fixture::DemoArchive(GetParam())}) {
    const fixture::BuiltArchive built = fixture::Build(recipe);
    // Without a lower bound, a generator and a scan that both came up empty would agree and the
    // test would pass.
    ASSERT_GE(built.rows.size(), 6u);
    ExpectScanMatches(built, GetParam());
  }
}

// A texture in every walked section, each reached with its own delta, so
// that the engine's delta table is checked entry by entry.
TEST_P(ScanLayout, EverySectionReachesItsTable) {
  fixture::ArchiveSpec recipe{GetParam(), {}, std::nullopt};
  for (int j = 0; j < fixture::SectionCount(GetParam()); ++j) {
    // Even sections hold 256 colours and odd ones 16, and each texture carries its section's
    // number: section 3 lists as 3_t3, so a row taken from another section shows in its text.
    recipe.sections.push_back({{Small("t" + std::to_string(j), j % 2 ? 16 : 256)}, {}, std::nullopt, std::nullopt});
  }
  const fixture::BuiltArchive built = fixture::Build(recipe);
  ASSERT_EQ(built.rows.size(), static_cast<std::size_t>(fixture::SectionCount(GetParam())));
  EXPECT_EQ(built.rows.back().text, std::to_string(fixture::SectionCount(GetParam()) - 1) + "_t" +
                                        std::to_string(fixture::SectionCount(GetParam()) - 1));
  ExpectScanMatches(built, GetParam());
}

TEST_P(ScanLayout, SurplusSectionTableEntriesAreNotUsed) {
  fixture::ArchiveSpec recipe = fixture::SmallFixture(GetParam());
  // The rows must equal those of the same recipe without this setting, so the larger index may add
  // no row.
  recipe.lastSectionIndex = 255;
  const fixture::BuiltArchive built = fixture::Build(recipe);
  EXPECT_EQ(built.rows, fixture::Build(fixture::SmallFixture(GetParam())).rows);
  ExpectScanMatches(built, GetParam());
}

TEST_P(ScanLayout, ANameInOtherLettersListsTheLayoutUnderTheNameTyped) {
  const fixture::BuiltArchive built = fixture::Build(fixture::SmallFixture(GetParam()));
  const std::string name = fixture::ArchiveName(GetParam());
  std::string lower = name;
  // std::tolower is undefined for a negative char, hence the cast to unsigned char first. CH.PAC
  // gives ch.pac here and Ch.pac below.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string mixed = lower;
  mixed[0] = name[0];
  for (const std::string& other : {lower, mixed}) {
    test_support::WriteFile(other, built.bytes);
    const test_support::Scanned scanned = test_support::Scan(other);
    EXPECT_FALSE(scanned.outcome.failed()) << other << ": " << scanned.outcome.message;
    EXPECT_EQ(scanned.list.rows(), built.rows) << other;
    EXPECT_EQ(scanned.archive.name, other);
  }
}

TEST_P(ScanLayout, OtherNamesOpenTheFileButListNothing) {
  const fixture::BuiltArchive built = fixture::Build(fixture::SmallFixture(GetParam()));
  const std::string name = fixture::ArchiveName(GetParam());
  // Unlike a change of case, an added space or suffix makes another name: the scan succeeds and
  // the bytes can be read, but the list stays empty.
  for (const std::string& other : {name + " ", " " + name, name + ".bak"}) {
    test_support::WriteFile(other, built.bytes);
    const test_support::Scanned scanned = test_support::Scan(other);
    EXPECT_FALSE(scanned.outcome.failed()) << other << ": " << scanned.outcome.message;
    EXPECT_EQ(scanned.list.RowCount(), 0) << other;
    EXPECT_EQ(scanned.archive.Read(0, scanned.archive.size()), built.bytes) << other;
  }
}

// Progress is heard after each table with the rows so far; a stop keeps
// them and ends the scan as cancelled.
TEST_P(ScanLayout, ProgressFollowsTheTablesAndAStopKeepsTheRowsSoFar) {
  const fixture::BuiltArchive built = fixture::Build(fixture::SmallFixture(GetParam()));
  const std::string name = fixture::ArchiveName(GetParam());
  test_support::WriteFile(name, built.bytes);

  std::vector<int> heard;
  PlainTextureList list;
  ArchiveBytes archive;
  const auto total = static_cast<int>(built.rows.size());
  const Outcome whole = ScanArchive(name, list, archive, [&](int done, int all) {
    EXPECT_EQ(all, total);
    heard.push_back(done);
    return true;
  });
  EXPECT_EQ(whole.kind, Outcome::Kind::kCompleted);
  EXPECT_EQ(heard.back(), total);
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));

  // The second run stops at the first count above zero. This is an iterator into heard, so the
  // second callback must not add to that vector, or the iterator could dangle.
  const auto firstRows = std::find_if(heard.begin(), heard.end(), [](int done) { return done > 0; });
  ASSERT_NE(firstRows, heard.end());
  // The same list and archive serve again, so the scan has to drop the rows of the first run;
  // appending to them would break the comparison below.
  const Outcome stopped = ScanArchive(name, list, archive, [&](int done, int) { return done < *firstRows; });
  EXPECT_EQ(stopped.kind, Outcome::Kind::kCancelled);
  EXPECT_EQ(list.rows(), std::vector<TextureRow>(built.rows.begin(), built.rows.begin() + *firstRows));
}

TEST(ScanDeltas, GroupedTablesCoverEachSectionOnceAndAgreeWithTheScan) {
  for (const Layout layout : fixture::kLayouts) {
    // A multiset keeps repeats, so a section that two groups list counts 2 below and fails, where
    // a set would hide it.
    std::multiset<int> listed;
    for (const fixture::DeltaGroup& group : fixture::DeltaGroups(layout)) {
      for (const auto& [first, last] : group.sections) {
        for (int s = first; s <= last; ++s) listed.insert(s);
      }
    }
    // Section 0 of CH.PAC is reached over seven links without a delta, so no group lists it and
    // the expected size is one less than the number of sections.
    const int firstShort = layout == Layout::kCh ? 1 : 0;
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(fixture::SectionCount(layout) - firstShort));
    for (int s = firstShort; s < fixture::SectionCount(layout); ++s) {
      EXPECT_EQ(listed.count(s), 1u) << fixture::ArchiveName(layout) << " section " << s;
      const std::int32_t engine = layout == Layout::kCh ? ChTableOffsetDeltas[static_cast<std::size_t>(s)]
                                                        : Ch2TableOffsetDeltas[static_cast<std::size_t>(s)];
      EXPECT_EQ(fixture::SectionDelta(layout, s), engine) << fixture::ArchiveName(layout) << " section " << s;
    }
  }
}

struct RouteCase {
  Layout layout;
  int section;
  std::vector<std::uint32_t> route;
  std::int64_t tableDistance;  // T - base, worked out by hand
};

TEST(ScanRoutes, TablesLieWhereTheRouteLeads) {
  // The first link value counts steps of 8 bytes and the later ones single bytes: CH.PAC section 9
  // with {1, 2, 3} gives 4 + 16 + 10 + 3 + 104 = 137. The sums do not use the generator, so they
  // check its layout before the scan is compared with it.
  const RouteCase cases[] = {
      // CH.PAC section 0: seven links and no delta.
      {Layout::kCh, 0, {3, 10, 7, 1, 0, 5, 11}, 4 + (8 + 8 * 3) + (8 + 10) + (8 + 7) + (8 + 1) + (8 + 0) + (8 + 5) + (4 + 11)},
      {Layout::kCh, 0, {0, 0, 0, 0, 0, 0, 0}, 4 + 8 + 8 * 5 + 4},
      // CH2.PAC section 0: the short route with delta 4.
      {Layout::kCh2, 0, {2, 6, 9}, 4 + (8 + 8 * 2) + (8 + 6) + 9 + 4},
      {Layout::kCh, 9, {1, 2, 3}, 4 + (8 + 8) + (8 + 2) + 3 + 104},
      {Layout::kCh, 19, {0, 0, 0}, 4 + 8 + 8 + 0 + 112},
      {Layout::kCh2, 57, {4, 1, 250}, 4 + (8 + 32) + (8 + 1) + 250 + 128},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(fixture::ArchiveName(c.layout) + " section " + std::to_string(c.section));
    ScratchFolder folder;
    fixture::ArchiveSpec recipe = OneSection(c.layout, c.section, {Small("a"), Small("b", 256)});
    // OneSection ends its list with the section under test, so back() is that section.
    recipe.sections.back().route = c.route;
    const fixture::BuiltArchive built = fixture::Build(recipe);
    const auto section = static_cast<std::size_t>(c.section);
    ASSERT_TRUE(built.tables[section]);
    EXPECT_EQ(*built.tables[section] - built.sectionBases[section], c.tableDistance);
    ASSERT_EQ(built.rows.size(), 2u);
    EXPECT_EQ(built.rows[0].text, std::to_string(c.section) + "_a");
    ExpectScanMatches(built, c.layout);
  }
}

TEST(ScanTables, CountsAndRelativeOffsets) {
  ScratchFolder folder;
  fixture::ArchiveSpec recipe{Layout::kCh2, std::vector<fixture::SectionSpec>(8), std::nullopt};
  recipe.sections[2].textures = {Small("gone")};
  recipe.sections[2].count = 0;  // a count of 0 lists nothing, whatever follows
  recipe.sections[3].textures = {Small("kept"), Small("unlisted")};
  recipe.sections[3].count = 1;
  fixture::TextureSpec atTable = Small("attable");
  atTable.relativeOffset = 0;  // the record would begin at the table's count field
  recipe.sections[5].textures = {atTable, Small("after")};
  recipe.sections[7].textures = {Small("last")};
  const fixture::BuiltArchive built = fixture::Build(recipe);

  // Section 2 lists nothing and 0, 1, 4 and 6 are empty, so the rows are 3_kept, 5_attable,
  // 5_after and 7_last: the scan has to go on past an empty section.
  ASSERT_EQ(built.rows.size(), 4u);
  EXPECT_EQ(built.rows[0].text, "3_kept");
  EXPECT_EQ(built.rows[1].text, "5_attable");
  // A relative offset counts from the start of the table, so 0 gives the table's own position.
  EXPECT_EQ(built.rows[1].offset, *built.tables[5]);
  EXPECT_EQ(built.rows[3].text, "7_last");
  ExpectScanMatches(built, Layout::kCh2);
}

TEST(ScanTables, RowValuesComeFromTheEntryAndTheRecordHeader) {
  ScratchFolder folder;
  fixture::TextureSpec odd = Small("odd");
  // The largest 16-bit width must list as 65535 and not as -1, while the 32-bit fields of the
  // second texture are signed: 0xFFFFFFFF lists as -1.
  odd.width = 0xFFFF;
  odd.length = 3;
  odd.colors = 8;          // +58, listed as sub-item 6
  odd.clutOffset = 777;    // +60, listed as sub-item 5
  odd.filesize = 4242;
  fixture::TextureSpec negative = Small("neg");
  negative.clutOffset = 0xFFFFFFFF;
  negative.filesize = 0x80000000;
  const fixture::BuiltArchive built = fixture::Build(OneSection(Layout::kCh, 4, {odd, negative}));
  const std::int64_t record = built.records[4][0];
  EXPECT_EQ(built.rows[0], test_support::Row("4_odd", 4242, record, 65535, 3, 777, 8));
  EXPECT_EQ(built.rows[1].clutOffset, -1);
  EXPECT_EQ(built.rows[1].filesize, -2147483648LL);
  ExpectScanMatches(built, Layout::kCh);
}

TEST(ScanNames, OnlyPrintableBytesOtherThanTheSpaceReachTheName) {
  using namespace std::string_literals;
  // Kept are the bytes 0x21 to 0x7E, so the sixth case loses both spaces and the 0x7F and leaves
  // !~!~. The s suffix keeps zero bytes inside a literal, which would otherwise end at the first
  // of them.
  const std::pair<std::string, std::string> cases[] = {
      {"AB\0C"s, "ABC"},  // a zero byte does not end the name
      {"MY TEX", "MYTEX"},
      {"\x7F\x80\xC3\xA9\xFFok\x1F\t"s, "ok"},
      {"", ""},
      {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0Z"s, "Z"},
      {"!~ \x20\x21\x7E\x7F", "!~!~"},
      {"abcdefghijklmnop", "abcdefghijklmnop"},
  };
  ScratchFolder folder;
  std::vector<fixture::TextureSpec> textures;
  for (const auto& [raw, listed] : cases) textures.push_back(Small(raw));
  const fixture::BuiltArchive built = fixture::Build(OneSection(Layout::kCh2, 11, textures));
  ASSERT_EQ(built.rows.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(built.rows[i].text, "11_" + cases[i].second);
  ExpectScanMatches(built, Layout::kCh2);
}

// The section after one of `units` begins that many bytes further on.
TEST(ScanSections, SizesRoundUpToWholeUnitsOfEight) {
  // Eight units make 2048 bytes and a begun eight counts whole: 9 units take two of them, 4096
  // bytes, and 256 units take 32, 65536 bytes.
  const std::pair<std::uint16_t, std::int64_t> cases[] = {{0, 0},    {1, 2048},  {7, 2048},
                                                          {8, 2048}, {9, 4096},  {256, 65536}};
  for (const auto& [units, length] : cases) {
    SCOPED_TRACE("units " + std::to_string(units));
    ScratchFolder folder;
    fixture::ArchiveSpec recipe = OneSection(Layout::kCh2, 23, {Small("next")});
    recipe.sections[22].sizeUnits = units;
    const fixture::BuiltArchive built = fixture::Build(recipe);
    EXPECT_EQ(built.sectionBases[23] - built.sectionBases[22], length);
    ExpectScanMatches(built, Layout::kCh2);
    if (units == 0) {
      // Section 22 begins where 23 does and so reads the same route and table.
      ASSERT_EQ(built.rows.size(), 2u);
      EXPECT_EQ(built.rows[0].text, "22_next");
      // The two texts differ in their section number, so the copy takes over the first row's text
      // and the other values must then be equal.
      TextureRow twin = built.rows[1];
      twin.text = built.rows[0].text;
      EXPECT_EQ(built.rows[0], twin);
    }
  }
}

}  // namespace
}  // namespace pluckor
