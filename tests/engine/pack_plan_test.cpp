/*
 * Checks how PlanPackStack, matching by content, assigns the rows of a stack of packs to the rows
 * of a scanned archive. The fixture writes and scans a three-row archive before the test body
 * runs. Packs are then built from the checksums of its records or from made-up ones, and Plan
 * flattens each planned row into a string, so that one comparison covers action, row, pack and
 * override.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pack/pack_plan.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/pictures.h"
#include "texture/texture_record.h"

namespace pluckor {
namespace {

using fixture::Layout;
using fixture::Pattern;

// "a" and "b" hold the same record, header and all; "c" another one.
class PackPlan : public testing::Test {
 protected:
  void SetUp() override {
    scanned_ = test_support::WriteAndScan(
        fixture::Build(test_support::OneSection(Layout::kCh, 0,
                                                {fixture::Picture(Pattern::kRings, "a", 8, 8, 256),
                                                 fixture::Picture(Pattern::kRings, "b", 8, 8, 256),
                                                 fixture::Picture(Pattern::kStripes, "c", 8, 8, 256)})),
        Layout::kCh);
    // Row numbers count from 1, and CrcOf and At look rows up without a check; a fatal failure
    // here keeps the test body from running.
    ASSERT_EQ(scanned_.list.RowCount(), 3);
  }
  std::uint32_t CrcOf(int number) const {
    return RecordCrc32(TextureRecord::Read(scanned_.archive, scanned_.list.Row(number)).bytes());
  }
  // A pack row made at row `number`, from `original` to `brought`.
  PackRow At(int number, std::uint32_t original, std::uint32_t brought) const {
    const TextureRow& row = scanned_.list.Row(number);
    return {row.text, row.offset, row.filesize, row.width, row.height, row.colors, row.text + ".png", original, brought};
  }
  // "action number pack[>by] pack-row-name[ over]" for each planned row.
  std::vector<std::string> Plan(const std::vector<PackManifest>& packs) const {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < packs.size(); ++k) names.push_back("p" + std::to_string(k));
    std::vector<std::string> lines;
    for (const PlannedRow& row : PlanPackStack(packs, names, scanned_.list, scanned_.archive, PackMatch::kContent)) {
      // Indexed by the enum's numeric value, so the order must follow that of PlanAction.
      const char* actions[] = {"write", "already", "conflict", "overridden", "missing"};
      lines.push_back(std::string(actions[static_cast<int>(row.action)]) + " " + std::to_string(row.number) + " p" +
                      std::to_string(row.pack) +
                      (row.action == PlanAction::kOverridden ? ">p" + std::to_string(row.by) : "") + " " +
                      row.packed->name + (row.over ? " over" : ""));
    }
    return lines;
  }

  test_support::ScratchFolder folder_;
  test_support::Scanned scanned_;
};

TEST_F(PackPlan, ByContentEachRowTakesOnePackRowAndAStackBuildsOnItself) {
  const std::uint32_t ab = CrcOf(1);
  const std::uint32_t c = CrcOf(3);
  // The first two cases rest on rows 1 and 2 having the same checksum.
  ASSERT_EQ(CrcOf(2), ab);
  // A pack's place in the stack is its number in the plan. In the last case row 3 holds c; p0
  // would turn it into 0x333, the very record p2 was made from, so p2 is written "over" it
  // although the archive itself never held 0x333. Both earlier pack rows then name p2 as the one
  // that overrides them. A missing pack row has no archive row and shows number 0.
  const struct {
    const char* what;
    std::vector<PackManifest> packs;
    std::vector<std::string> plan;
  } cases[] = {
      {"one edit of a copy goes into both", {{"CH.PAC", {At(1, ab, 0x111)}}}, {"write 1 p0 0_a", "write 2 p0 0_a"}},
      {"two edits of copies: each its own row",
       {{"CH.PAC", {At(1, ab, 0x111), At(2, ab, 0x222)}}},
       {"write 1 p0 0_a", "write 2 p0 0_b"}},
      {"a row holding the new record is applied; one found nowhere is missing",
       {{"CH.PAC", {At(3, 0x999, c), At(3, 0x998, 0x997)}}},
       {"already 3 p0 0_c", "missing 0 p0 0_c"}},
      {"a later pack wins; one made over it goes in over it",
       {{"CH.PAC", {At(3, c, 0x333)}}, {"CH.PAC", {At(3, c, 0x444)}}, {"CH.PAC", {At(3, 0x333, 0x555)}}},
       {"overridden 3 p0>p2 0_c", "overridden 3 p1>p2 0_c", "write 3 p2 0_c over"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(Plan(test.packs), test.plan);
  }
}

}  // namespace
}  // namespace pluckor
