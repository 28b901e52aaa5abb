/*
 * Checks the file names that RowFileNames gives the rows of a texture list. Each case holds rows
 * and the file expected for each; the test builds a fresh list for every permutation of those rows
 * and asks for the names by row number. Expectations stay tied to a row's index in the case, so a
 * name that depended on list position would fail.
 */
#include "texture/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "archive/file_name_rules.h"

namespace pluckor {
namespace {

struct NamedRow {
  std::string text;
  std::int32_t offset = 0;
  // The last case relies on this default: at one shared Offset, 100 sorts before 200 and 300, so
  // the row that omits it gets the plain name.
  std::int32_t filesize = 100;
};

struct FileCase {
  const char* name;
  std::vector<NamedRow> rows;
  std::vector<std::string> files;  // for rows[k], whatever the list order
  // Where Windows refuses : * ? " < > | and ignores letter case, when its
  // files differ.
  std::vector<std::string> windowsFiles = {};
};

// Every order of the rows in the list gives every row the same file: the
// plain name goes to the row of the lowest Offset, "~N" to the others in
// Offset order, never a name another row has of its own.
TEST(RowFileNames, EveryRowKeepsItsFileWhateverTheListOrder) {
  // In the "0_x" case Offset 80 takes the plain name and 900 takes ~2; 7000 skips ~3, which the
  // fourth row owns, and gets ~4.
  const FileCase cases[] = {
      {"distinct names", {{"0_one", 64}, {"0_two", 32}}, {"0_one.bmp", "0_two.bmp"}},
      {"a ~2 is another row's own name",
       {{"0_twin", 100}, {"0_twin", 50}, {"0_twin~2", 10}},
       {"0_twin~3.bmp", "0_twin.bmp", "0_twin~2.bmp"}},
      {"numbered in Offset order, not text order",
       {{"0_x", 900}, {"0_x", 80}, {"0_x", 7000}, {"0_x~3", 5}},
       {"0_x~2.bmp", "0_x.bmp", "0_x~4.bmp", "0_x~3.bmp"}},
      {"two names that both repeat",
       {{"0_twin", 1}, {"0_twin~2", 4}, {"0_twin", 2}, {"0_twin~2", 3}},
       {"0_twin.bmp", "0_twin~2~2.bmp", "0_twin~3.bmp", "0_twin~2.bmp"}},
      {"separators become the same name",
       {{"1_a/b", 20}, {"1_a_b", 30}, {"1_a\\b", 10}},
       {"1_a_b~2.bmp", "1_a_b~3.bmp", "1_a_b.bmp"}},
      {"characters and cases that Windows cannot tell apart",
       {{"2_A:b", 20}, {"2_a_B", 30}, {"2_<q>", 10}, {"2_x*?\"|", 40}, {"2_a_b~2", 50}},
       {"2_A:b.bmp", "2_a_B.bmp", "2_<q>.bmp", "2_x*?\"|.bmp", "2_a_b~2.bmp"},
       {"2_A_b.bmp", "2_a_B~3.bmp", "2__q_.bmp", "2_x____.bmp", "2_a_b~2.bmp"}},
      {"Offset comes before Filesize", {{"0_y", 20, 100}, {"0_y", 10, 300}}, {"0_y~2.bmp", "0_y.bmp"}},
      {"the same Offset, told apart by the other values",
       {{"0_same", 64, 300}, {"0_same", 64, 200}, {"0_same", 64}},
       {"0_same~3.bmp", "0_same~2.bmp", "0_same.bmp"}},
  };
  const bool windows = !FileNameMayHold(':');
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty windowsFiles means the same names are expected on either kind of system.
    const std::vector<std::string>& expected = windows && !c.windowsFiles.empty() ? c.windowsFiles : c.files;
    std::vector<std::size_t> order(c.rows.size());
    // next_permutation reaches every order only when it starts from the sorted one; five rows give
    // 120 lists.
    std::iota(order.begin(), order.end(), 0);
    do {
      PlainTextureList list;
      for (const std::size_t k : order) {
        TextureRow row{c.rows[k].text};
        row.filesize = c.rows[k].filesize;
        row.offset = c.rows[k].offset;
        list.Append(row);
      }
      const RowFileNames files(list, ".bmp");
      for (std::size_t position = 0; position < order.size(); ++position) {
        const std::size_t k = order[position];
        // Row numbers count from 1, positions from 0.
        const int number = static_cast<int>(position) + 1;
        ASSERT_EQ(files.For(number), expected[k]) << "row " << k << " listed at " << number;
        std::string plain = c.rows[k].text;
        std::replace_if(plain.begin(), plain.end(), [](char c) { return !FileNameMayHold(c); }, '_');
        // Replacing characters alone is no renaming: "1_a\b" as "1_a_b.bmp" is not reported,
        // "1_a/b" as "1_a_b~2.bmp" is.
        EXPECT_EQ(files.Renamed(number), expected[k] != plain + ".bmp") << "row " << k;
      }
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

}  // namespace
}  // namespace pluckor
