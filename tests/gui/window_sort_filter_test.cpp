// Sorting by a caption and the filter box, and the commands on the rows as
// they then stand in the list.

#include <gmock/gmock.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <sstream>

#include "tests/gui/window_archives.h"
#include "tests/gui/window_harness.h"

namespace pluckor::gui_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

constexpr int kFileNameColumn = 0;
constexpr int kFilesizeColumn = 1;
constexpr int kWidthColumn = 3;

class SortFilterTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    archive_ = WriteChArchive();
    GetTextures("CH.PAC");
    messages_.texts.clear();
  }

  // The names of the rows the list shows, top to bottom.
  std::vector<std::string> ShownNames() const {
    std::vector<std::string> names;
    for (const TextureRow& row : ListedRows()) names.push_back(row.text);
    return names;
  }

  static bool Exported(const TestTexture& texture) {
    return std::filesystem::exists(std::string(texture.rowText) + ".bmp");
  }

  fixture::BuiltArchive archive_;
};

struct SortCase {
  int column;
  std::vector<std::string> ascending;
};

TEST_F(SortFilterTest, ACaptionSortsUpThenDownThenBackToTheArchivesOrder) {
  // Widths 40, 8, 10 and sizes 2288, 1136, 148: as text, "10" < "40" < "8"
  // and "1136" < "148" < "2288" would give other orders.
  const SortCase cases[] = {
      {kFileNameColumn, {"0_checks", "0_small", "0_wide"}},
      {kFilesizeColumn, {"0_checks", "0_small", "0_wide"}},
      {kWidthColumn, {"0_small", "0_checks", "0_wide"}},
  };
  const std::vector<std::string> archiveOrder = {"0_wide", "0_small", "0_checks"};
  for (const SortCase& sort : cases) {
    ClickCaption(sort.column);
    EXPECT_EQ(ShownNames(), sort.ascending) << "column " << sort.column;
    EXPECT_EQ(List()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickCaption(sort.column);
    EXPECT_THAT(ShownNames(), ElementsAreArray(sort.ascending.rbegin(), sort.ascending.rend()))
        << "column " << sort.column;
    ClickCaption(sort.column);
    EXPECT_EQ(ShownNames(), archiveOrder) << "column " << sort.column;
    EXPECT_EQ(List()->header()->sortIndicatorSection(), -1);
  }
}

// Numbers inside names count as numbers, wherever they stand in the name.
TEST_F(SortFilterTest, NamesSortNaturally) {
  WriteChArchiveOf({{"0_60_gem", 8, 6, 16}, {"0_tex10", 8, 6, 16}, {"0_7_rings", 8, 6, 16}, {"0_tex9", 8, 6, 16}});
  GetTextures("CH.PAC");
  ClickCaption(kFileNameColumn);
  EXPECT_THAT(ShownNames(), ElementsAre("0_7_rings", "0_60_gem", "0_tex9", "0_tex10"));
  ClickCaption(kFileNameColumn);
  EXPECT_THAT(ShownNames(), ElementsAre("0_tex10", "0_tex9", "0_60_gem", "0_7_rings"));
}

TEST_F(SortFilterTest, TheSelectionAndTheCurrentRowFollowTheirRowsThroughASort) {
  ClickRow(2);  // 0_small
  ClickCaption(kWidthColumn);
  ASSERT_EQ(ShownNames().front(), "0_small");
  EXPECT_EQ(List()->currentIndex().row(), 0);
  ChooseMenu("Export", "Selected Textures");
  EXPECT_TRUE(Exported(kSmall));
  EXPECT_FALSE(Exported(kWide));
  EXPECT_FALSE(Exported(kChecks));
}

struct FilterCase {
  const char* text;
  std::vector<std::string> shown;
};

TEST_F(SortFilterTest, TheFilterShowsTheRowsWhoseNamesContainOrMatchIt) {
  const FilterCase cases[] = {
      {"s", {"0_small", "0_checks"}},  // a part of the name
      {"SMALL", {"0_small"}},           // in any letter case
      {"*e*", {"0_wide", "0_checks"}},  // a glob
      {"0_?ide", {"0_wide"}},
      {"*_s", {}},  // a glob matches the whole name
      {"", {"0_wide", "0_small", "0_checks"}},
  };
  for (const FilterCase& filter : cases) {
    TypeFilter(filter.text);
    EXPECT_EQ(ShownNames(), filter.shown) << filter.text;
    // The count is the archive's, filtered or not.
    EXPECT_EQ(Count()->text(), "Number of textures = 3");
  }
}

TEST_F(SortFilterTest, CtrlFGoesToTheFilterAndEnterBackToTheList) {
  PressKey(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(Filter()->hasFocus());
  QTest::keyClicks(Filter(), "wide");
  PressKey(Qt::Key_Return);
  EXPECT_TRUE(List()->hasFocus());
  EXPECT_THAT(ShownNames(), ElementsAre("0_wide"));
}

TEST_F(SortFilterTest, AHiddenRowIsNeverSelected) {
  QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
  TypeFilter("s");
  TypeFilter("");
  ChooseMenu("Export", "Selected Textures");
  EXPECT_TRUE(Exported(kSmall));
  EXPECT_TRUE(Exported(kChecks));
  EXPECT_FALSE(Exported(kWide));
}

TEST_F(SortFilterTest, ExportAndImportTakeTheSelectedLineOfASortedFilteredList) {
  ClickCaption(kWidthColumn);
  ClickCaption(kWidthColumn);
  TypeFilter("s");
  ASSERT_THAT(ShownNames(), ElementsAre("0_checks", "0_small"));
  ClickRow(2);
  ChooseMenu("Export", "Selected Textures");
  EXPECT_TRUE(Exported(kSmall));
  EXPECT_FALSE(Exported(kWide));
  EXPECT_FALSE(Exported(kChecks));

  // The file goes back into its own record alone; its palette takes the
  // alpha 80 hex of BMP files, so the record changes.
  ChooseMenu("Import");
  const TextureRow& small = archive_.rows.at(1);
  const std::size_t first = small.offset;
  const std::size_t end = first + small.filesize;
  const std::vector<unsigned char> after = ReadFile("CH.PAC");
  ASSERT_EQ(after.size(), archive_.bytes.size());
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(first), archive_.bytes.begin()));
  EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(end), after.end(),
                         archive_.bytes.begin() + static_cast<std::ptrdiff_t>(end)));
  EXPECT_NE(after, archive_.bytes);
  EXPECT_THAT(messages_.texts, ElementsAre("Textures extracted!", "Files Imported Successfully!"));
  EXPECT_THAT(StatusLine(), StartsWith("1 row written into CH.PAC"));
}

// The row names of a report, in the order of its lines.
std::vector<std::string> ReportedNames(const std::vector<unsigned char>& report) {
  std::istringstream lines(std::string(report.begin(), report.end()));
  std::vector<std::string> names;
  std::string line;
  for (int number = 0; std::getline(lines, line); ++number) {
    if (number >= 2) names.push_back(line.substr(0, line.find(' ')));
  }
  return names;
}

TEST_F(SortFilterTest, CommandsActOnTheRowsAsTheyStandInTheList) {
  // Widest first, and only the names with an "s".
  ClickCaption(kWidthColumn);
  ClickCaption(kWidthColumn);
  TypeFilter("s");
  ASSERT_THAT(ShownNames(), ElementsAre("0_checks", "0_small"));

  // The selected row is the one shown on that line.
  ClickRow(1);
  TypeAlpha("7f");
  ClickChangeAlpha();
  std::vector<unsigned char> expected = archive_.bytes;
  const TextureRow& checks = archive_.rows.at(2);
  const std::size_t end = checks.offset + checks.filesize;
  for (std::size_t entry = 0; entry < 16; ++entry) expected[end - 4 * (16 - entry) + 3] = 0x7F;
  EXPECT_EQ(ReadFile("CH.PAC"), expected);
  EXPECT_THAT(StatusLine(), StartsWith("1 row written into CH.PAC"));

  // The report and All Textures take every row, hidden or not, in the sort's order.
  ChooseMenu("Save To Text");
  EXPECT_THAT(ReportedNames(ReadFile("CH.PAC.txt")), ElementsAre("0_wide", "0_checks", "0_small"));
  ChooseMenu("Export", "All Textures");
  for (const TestTexture& texture : kChTextures) EXPECT_TRUE(Exported(texture)) << texture.rowText;
  EXPECT_THAT(messages_.texts, ElementsAre("Alpha value of Selected Files changed to 7f", "List saved to CH.PAC.txt",
                                           "Are you sure you want to Export All?", "All files extracted!"));
  EXPECT_THAT(StatusLine(), StartsWith("3 files written into "));
}

}  // namespace
}  // namespace pluckor::gui_test
