#include "texture/colour_mapping.h"

#include <gtest/gtest.h>

#include <set>

namespace pluckor {
namespace {

std::vector<Rgba> Palette16() {
  std::vector<Rgba> palette;
  for (int i = 0; i < 16; ++i) palette.push_back({static_cast<std::uint8_t>(10 * i), 50, 60, 255});
  return palette;
}

TEST(ColourMapping, ColoursThePaletteHoldsKeepItUnchanged) {
  std::vector<Rgba> palette = Palette16();
  palette[9] = palette[4];     // a duplicate: the first entry wins
  palette[12] = {1, 2, 3, 0};  // the transparent entry
  palette[13] = {7, 7, 7, 0};  // another one, taken when its colour matches
  const std::vector<Rgba> pixels = {palette[0], palette[4], palette[15], {200, 200, 200, 0}, {7, 7, 7, 0}, palette[3]};
  const ColourMapping mapping = MapToPalette(pixels, 3, 2, palette);
  EXPECT_EQ(mapping.indices, (ByteArray{0, 4, 15, 12, 13, 3}));
  EXPECT_EQ(mapping.palette, palette);
  EXPECT_EQ(mapping.changed, std::vector<bool>(16, false));
  EXPECT_EQ(mapping.coloursMerged, 0);
}

TEST(ColourMapping, NewColoursTakeEntriesNoPixelUses) {
  const std::vector<Rgba> palette = Palette16();
  const Rgba pink{255, 0, 255, 255}, clear{9, 9, 9, 0}, clearToo{1, 1, 1, 0};
  const std::vector<Rgba> pixels = {palette[0], pink, palette[2], clear, pink, clearToo};
  const ColourMapping mapping = MapToPalette(pixels, 3, 2, palette);
  // Entry 1 is the first free one; every transparent pixel shares one entry.
  EXPECT_EQ(mapping.indices, (ByteArray{0, 1, 2, 3, 1, 3}));
  EXPECT_EQ(mapping.palette[1], pink);
  EXPECT_EQ(mapping.palette[3], (Rgba{0, 0, 0, 0}));
  std::vector<bool> changed(16, false);
  changed[1] = changed[3] = true;
  EXPECT_EQ(mapping.changed, changed);
  EXPECT_EQ(mapping.coloursMerged, 0);
}

// What the texture held before, and the file's own indices, decide between
// entries of one colour and where new colours go.
TEST(ColourMapping, TheIndicesBeforeTheEditKeepEntriesAndGiveRecoloursTheirOwn) {
  std::vector<Rgba> palette = Palette16();
  palette[9] = palette[4];
  const Rgba pink{255, 0, 255, 255}, lime{0, 255, 0, 255};
  const struct {
    const char* name;
    std::vector<Rgba> pixels;
    ByteArray before, file, expected;
    std::vector<int> changed;  // entries
  } cases[] = {
      {"a pixel that kept its colour keeps its copy; one that took the colour goes to the first",
       {palette[4], palette[4], palette[4], palette[0]}, {9, 4, 2, 0}, {}, {9, 4, 4, 0}, {}},
      {"unless its file gives it the other copy",
       {palette[4], palette[4]}, {2, 2}, {9, 4}, {9, 4}, {}},
      {"a recolour keeps its entry rather than taking a free one",
       {pink, pink, palette[0]}, {7, 7, 0}, {}, {7, 7, 0}, {7}},
      {"two recolours each keep the entry whose pixels they took most",
       {lime, lime, pink, lime, pink, pink}, {6, 6, 3, 3, 3, 3}, {}, {6, 6, 3, 6, 3, 3}, {3, 6}},
      {"with no entry emptied, a new colour takes an unused one",
       {palette[1], pink}, {1, 1}, {}, {1, 0}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ColourMapping mapping = MapToPalette(c.pixels, static_cast<std::int64_t>(c.pixels.size()), 1, palette,
                                               {c.before, c.file});
    EXPECT_EQ(mapping.indices, c.expected);
    std::vector<bool> changed(16, false);
    for (const int e : c.changed) changed[static_cast<std::size_t>(e)] = true;
    EXPECT_EQ(mapping.changed, changed);
    for (std::size_t k = 0; k < c.pixels.size(); ++k) EXPECT_EQ(mapping.palette[mapping.indices[k]], c.pixels[k]) << k;
  }
}

// Every entry in use, one of them a second copy of a colour, and one new
// colour: the copy makes room, and its pixels go to the first copy.
TEST(ColourMapping, ASecondCopyOfAColourMakesRoomWhenNothingElseIsFree) {
  std::vector<Rgba> palette = Palette16();
  palette[9] = palette[4];
  std::vector<Rgba> pixels(palette.begin(), palette.end());
  ByteArray before(16), expected(16);
  for (std::uint8_t e = 0; e < 16; ++e) before[e] = expected[e] = e;
  expected[9] = 4;
  const Rgba pink{255, 0, 255, 255};
  pixels.push_back(pink);
  before.push_back(0);
  expected.push_back(9);
  const ColourMapping mapping = MapToPalette(pixels, 17, 1, palette, {before, {}});
  EXPECT_EQ(mapping.indices, expected);
  EXPECT_EQ(mapping.palette[9], pink);
  EXPECT_EQ(mapping.coloursMerged, 0);
}

// All 16 entries in use, entry e by e + 2 pixels, and one new colour: the
// least-used colour gives way to its nearest, and only its pixels change.
TEST(ColourMapping, ALeastUsedColourGivesWayAndTheOthersKeepTheirIndices) {
  const std::vector<Rgba> palette = Palette16();
  const struct {
    const char* name;
    Rgba added;
    int addedPixels;
    std::uint8_t addedIndex;     // where the new colour's pixels end up
    std::uint8_t entryZeroTo;    // where the pixels of entry 0 end up
  } cases[] = {
      {"the new colour is used more: it takes entry 0", {255, 0, 255, 255}, 10, 0, 1},
      {"the new colour is used least: it takes its nearest", {1, 51, 61, 255}, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rgba> pixels;
    ByteArray expected;
    for (std::uint8_t e = 0; e < 16; ++e) {
      pixels.insert(pixels.end(), e + 2, palette[e]);
      expected.insert(expected.end(), e + 2, e == 0 ? c.entryZeroTo : e);
    }
    pixels.insert(pixels.end(), static_cast<std::size_t>(c.addedPixels), c.added);
    expected.insert(expected.end(), static_cast<std::size_t>(c.addedPixels), c.addedIndex);
    const ColourMapping mapping = MapToPalette(pixels, static_cast<std::int64_t>(pixels.size()), 1, palette);
    EXPECT_EQ(mapping.indices, expected);
    EXPECT_EQ(mapping.coloursMerged, 1);
    std::vector<bool> changed(16, false);
    changed[0] = c.entryZeroTo != 0;
    EXPECT_EQ(mapping.changed, changed);
    EXPECT_EQ(mapping.palette[0], c.entryZeroTo != 0 ? c.added : palette[0]);
  }
}

// A repaint of many colours goes through the quantiser, and its colours go
// where the old colours were, so that the pixels of old colours keep their
// indices where the quantiser kept something near them.
TEST(ColourMapping, QuantisedColoursTakeTheEntriesOfTheOldColoursTheyStandFor) {
  std::vector<Rgba> palette;
  for (int i = 0; i < 16; ++i)
    palette.push_back({static_cast<std::uint8_t>(16 * i), static_cast<std::uint8_t>(240 - 16 * i), 0, 255});
  std::vector<Rgba> pixels;
  for (std::size_t e = 0; e < 16; ++e) pixels.insert(pixels.end(), 40, palette[e]);
  for (int n = 0; n < 24; ++n)
    pixels.push_back({static_cast<std::uint8_t>(10 * n), 0, 255, 255});  // 24 blues, once each
  const ColourMapping mapping = MapToPalette(pixels, static_cast<std::int64_t>(pixels.size()), 1, palette);
  EXPECT_EQ(mapping.coloursMerged, 40 - 16);
  int kept = 0;
  for (std::size_t e = 0; e < 16; ++e) kept += mapping.indices[40 * e] == e ? 1 : 0;
  EXPECT_GE(kept, 12);
}

// A quantised colour that stands for pixels of two old entries takes the
// entry that most of them had, so that most of them keep their index.
TEST(ColourMapping, AQuantisedColourTakesTheEntryMostOfItsPixelsHad) {
  std::vector<Rgba> palette(16, Rgba{0, 0, 0, 255});
  std::vector<Rgba> pixels;
  std::vector<std::uint8_t> before;
  // A red region painted over pixels that had entries 5 (100) and 9 (10).
  pixels.insert(pixels.end(), 110, Rgba{255, 0, 0, 255});
  before.insert(before.end(), 100, 5);
  before.insert(before.end(), 10, 9);
  // Forty more colours, once each, so that the quantiser runs.
  for (int n = 0; n < 40; ++n) {
    pixels.push_back({0, static_cast<std::uint8_t>(6 * n), static_cast<std::uint8_t>(255 - 6 * n), 255});
    before.push_back(0);
  }
  const ColourMapping mapping =
      MapToPalette(pixels, static_cast<std::int64_t>(pixels.size()), 1, palette, {before, {}});
  ASSERT_GT(mapping.coloursMerged, 0) << "no quantiser";
  EXPECT_EQ(mapping.indices[0], 5);
  EXPECT_EQ(mapping.palette[5], (Rgba{255, 0, 0, 255}));
}

TEST(ColourMapping, TooManyColoursAreQuantisedWithoutDithering) {
  // 40 colours in flat 2 x 4 blocks, for 16 entries.
  const int width = 16, height = 20;
  std::vector<Rgba> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int block = (y / 4) * 8 + x / 2;
      pixels.push_back({static_cast<std::uint8_t>(6 * block), static_cast<std::uint8_t>(255 - 5 * block), 128, 255});
    }
  }
  const ColourMapping mapping = MapToPalette(pixels, width, height, Palette16());
  EXPECT_EQ(mapping.coloursMerged, 40 - 16);
  ASSERT_EQ(mapping.palette.size(), 16u);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t k = static_cast<std::size_t>(y * width + x);
      ASSERT_LT(mapping.indices[k], 16);
      const Rgba& shown = mapping.palette[mapping.indices[k]];
      EXPECT_NEAR(shown.red, pixels[k].red, 24) << x << "," << y;
      EXPECT_NEAR(shown.green, pixels[k].green, 24) << x << "," << y;
      // Without dithering a flat block takes one entry.
      const std::size_t first = static_cast<std::size_t>((y / 4 * 4) * width + x / 2 * 2);
      EXPECT_EQ(mapping.indices[k], mapping.indices[first]) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace pluckor
