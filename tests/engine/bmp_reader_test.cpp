/*
 * Checks ReadBmp against files that MakeBmp builds from a known picture. The first test reads each
 * valid layout back and compares it with the picture it came from. The others start from a good
 * file, patch or cut its bytes at fixed header offsets, and expect either a FailureError of the
 * right kind and wording or, for a wandering RLE stream, a picture with its gaps left at index 0.
 */
#include "texture/bmp_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "tests/engine/bmp_files.h"

namespace pluckor {
namespace {

using test_support::BmpRecipe;
using test_support::BmpRows;
using test_support::MakeBmp;
using test_support::TestPicture;

// An odd width, so that rows of every bit count need padding. Channels are
// 0 or 255 so that 16-bit files hold the colours exactly.
TestPicture PictureOf(int colours, int width = 7, int height = 5) {
  TestPicture picture{width, height, {}, {}};
  for (int i = 0; i < colours; ++i) {
    // Bits 0, 1 and 2 of the entry number switch red, green and blue: entry 5 is 255, 0, 255. More
    // than eight entries would repeat colours.
    const auto on = [&](int bit) { return static_cast<std::uint8_t>((i >> bit) & 1 ? 255 : 0); };
    picture.palette.push_back({on(0), on(1), on(2), 255});
  }
  // With eight colours the five rows start at 0, 3, 6, 1 and 4, so a picture read upside down does
  // not match.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.indices.push_back(static_cast<std::uint8_t>((x + 3 * y) % colours));
  }
  return picture;
}

// Recipes are listed in BmpRecipe's field order; fields left out keep their defaults.
struct Variant {
  const char* name;
  BmpRecipe recipe;
};

TEST(BmpReader, ReadsEveryHeaderRowOrderAndPixelFormat) {
  const Variant variants[] = {
      {"core header, 8-bit", {12, 8}},
      {"1-bit", {40, 1}},
      {"4-bit", {40, 4}},
      {"8-bit", {40, 8}},
      {"8-bit top-down", {40, 8, 0, BmpRows::kTopDown}},
      {"8-bit rows not padded", {40, 8, 0, BmpRows::kBottomUp, false}},
      {"4-bit rows not padded, top-down", {40, 4, 0, BmpRows::kTopDown, false}},
      {"52-byte header", {52, 8}},
      {"56-byte header", {56, 4}},
      {"108-byte header", {108, 8}},
      {"124-byte header, top-down", {124, 4, 0, BmpRows::kTopDown}},
      {"8-bit with a short palette", {40, 8, 0, BmpRows::kBottomUp, true, 6}},
      {"RLE8", {40, 8, 1}},
      {"RLE8 top-down", {124, 8, 1, BmpRows::kTopDown}},
      {"RLE4", {124, 4, 2}},
      {"24-bit", {40, 24}},
      {"24-bit top-down, 124-byte header", {124, 24, 0, BmpRows::kTopDown}},
      {"16-bit 5-5-5", {40, 16}},
      {"16-bit bit fields 5-6-5", {40, 16, 3}},
      {"32-bit", {40, 32}},
      {"32-bit bit fields, 124-byte header", {124, 32, 3}},
  };
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    // Every index has to fit the file: 1-bit pixels can name only two colours, and a short palette
    // only the entries it has.
    const int colours = variant.recipe.bitCount == 1    ? 2
                        : variant.recipe.paletteEntries ? variant.recipe.paletteEntries
                                                        : 8;
    const TestPicture picture = PictureOf(colours);
    const DecodedPicture read = ReadBmp(MakeBmp(variant.recipe, picture), picture.width, picture.height);
    EXPECT_EQ(read.width, picture.width);
    EXPECT_EQ(read.height, picture.height);
    if (variant.recipe.bitCount <= 8) {
      ASSERT_TRUE(read.indexed);
      EXPECT_EQ(read.indices, picture.indices);
      // The reader may return more entries than the picture has; only those the picture defines
      // are compared.
      ASSERT_GE(read.palette.size(), picture.palette.size());
      for (std::size_t i = 0; i < picture.palette.size(); ++i) EXPECT_EQ(read.palette[i], picture.palette[i]) << i;
    } else {
      ASSERT_FALSE(read.indexed);
      // Stops here on a wrong size, since the loop below indexes `colours` by the expected
      // dimensions.
      ASSERT_EQ(read.colours.size(), picture.indices.size());
      for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
          ASSERT_EQ(read.colours[static_cast<std::size_t>(y * picture.width + x)], picture.Colour(x, y))
              << x << "," << y;
        }
      }
    }
  }
}

// Overwrites in place, so the four bytes at `at` must already exist.
void PutU32(ByteArray& bytes, std::size_t at, std::uint32_t value) { PutLE(&bytes[at], value, 4); }

// `reason` is a piece of the expected message. `lengthOnly` tells whether the failure must be of
// kind kLength, and is checked both ways.
struct Hostile {
  const char* name;
  std::function<void(ByteArray&)> spoil;
  const char* reason;
  bool lengthOnly;
};

// Damaged and hostile files are refused with a reason, never read past
// their end, and never make the reader allocate for a size they claim.
TEST(BmpReader, RefusesDamagedFilesWithAReason) {
  const TestPicture picture = PictureOf(8);
  // 126 bytes: 54 of headers, 32 of palette and five rows of 8.
  const ByteArray good = MakeBmp({40, 8}, picture);
  // The patched offsets are those MakeBmp fills: 10 the start of the pixels, 14 the header size,
  // 18 the width, 22 the height, 28 the bit count and 30 the compression. Starting the pixels at
  // 54 leaves no bytes between header and pixels for a palette.
  const Hostile cases[] = {
      {"empty", [](ByteArray& f) { f.clear(); }, "is 0 bytes long, too short for a BMP header", true},
      {"not a BMP", [](ByteArray& f) { f[0] = 'P'; }, "is not a BMP file", false},
      {"OS/2 2.x header", [](ByteArray& f) { PutU32(f, 14, 64); }, "BMP header of 64 bytes", false},
      {"cut in the header", [](ByteArray& f) { f.resize(40); }, "ends inside its BMP header", true},
      {"rotated", [](ByteArray& f) { PutU32(f, 18, 5), PutU32(f, 22, 7); }, "is 5 × 7, but the texture is 7 × 5",
       false},
      {"height of INT_MIN", [](ByteArray& f) { PutU32(f, 22, 0x80000000u); }, "is 7 × 2147483648", false},
      {"JPEG inside", [](ByteArray& f) { PutU32(f, 30, 4); }, "holds a JPEG picture inside the BMP", false},
      {"unknown compression", [](ByteArray& f) { PutU32(f, 30, 9); }, "uses BMP compression 9", false},
      {"RLE8 over 4 bits", [](ByteArray& f) { f[28] = 4, PutU32(f, 30, 1); }, "is 4-bit with BMP compression 1", false},
      {"2-bit", [](ByteArray& f) { f[28] = 2; }, "is 2-bit with BMP compression 0", false},
      {"pixels inside the header", [](ByteArray& f) { PutU32(f, 10, 20); }, "inside its headers", false},
      {"pixels past the end", [](ByteArray& f) { PutU32(f, 10, 1u << 30); }, "says its pixels start at byte", true},
      {"rows cut short", [](ByteArray& f) { f.erase(f.end() - 10, f.end()); }, "rows of 7 8-bit pixels end at byte", true},
      {"no room for a palette", [](ByteArray& f) { PutU32(f, 10, 54); }, "holds no palette", false},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy each time, so that damage from one case does not reach the next.
    ByteArray file = good;
    c.spoil(file);
    try {
      ReadBmp(file, picture.width, picture.height);
      ADD_FAILURE() << "read without complaint";
    } catch (const FailureError& refused) {
      EXPECT_NE(std::string(refused.what()).find(c.reason), std::string::npos) << refused.what();
      EXPECT_EQ((refused.failure().kind == FailureKind::kLength), c.lengthOnly) << refused.what();
    }
  }
}

TEST(BmpReader, HugeClaimedSizesAreRefusedBeforeAllocating) {
  ByteArray file = MakeBmp({40, 8}, PictureOf(8));
  // The product, 4,900,000,000, does not fit in 32 bits, where it would wrap to 605,032,704. The
  // first call expects the claimed size, so a mismatch with the texture cannot be what refuses it.
  PutU32(file, 18, 70000);
  PutU32(file, 22, 70000);
  EXPECT_THROW(ReadBmp(file, 70000, 70000), FailureError);  // 4.9 billion pixels
  EXPECT_THROW(ReadBmp(file, 7, 5), FailureError);
}

TEST(BmpReader, CutOrWanderingRleStreamsEndSafely) {
  const TestPicture picture = PictureOf(8);
  ByteArray cut = MakeBmp({40, 8, 1}, picture);
  // Neighbouring pixels differ here, so each run is one pixel in two bytes. The six bytes are
  // therefore the last run, 0 0 and 0 1, and the top right pixel is lost with them.
  cut.erase(cut.end() - 6, cut.end());  // the last row's end and the end-of-bitmap mark
  try {
    ReadBmp(cut, picture.width, picture.height);
    ADD_FAILURE() << "read without complaint";
  } catch (const FailureError& refused) {
    EXPECT_TRUE((refused.failure().kind == FailureKind::kLength)) << refused.what();
    EXPECT_NE(std::string(refused.what()).find("RLE8 pixels end before the picture does"), std::string::npos);
  }

  // A run longer than the row, a jump to the right, one past the right edge
  // and one past the bottom: what they miss stays index 0 and nothing lands
  // outside the picture.
  ByteArray wandering = MakeBmp({40, 8, 1}, picture);
  // Keeps the headers and palette and drops the whole pixel stream.
  wandering.resize(GetLE(&wandering[10], 4));
  // In order: 255 pixels of index 3, end of row, jump 2 right, one pixel of 4, jump 250 right, two
  // pixels of 6, jump 200 rows. No end-of-bitmap mark follows.
  wandering.insert(wandering.end(), {255, 3, 0, 0, 0, 2, 2, 0, 1, 4, 0, 2, 250, 0, 2, 6, 0, 2, 0, 200});
  const DecodedPicture read = ReadBmp(wandering, picture.width, picture.height);
  const auto at = [&](int x, int y) { return read.indices[static_cast<std::size_t>(y * picture.width + x)]; };
  for (int x = 0; x < picture.width; ++x) EXPECT_EQ(at(x, 4), 3) << x;  // the first stored row is the bottom one
  // The jump passed over x = 0 and 1 without writing them.
  EXPECT_EQ(at(1, 3), 0);
  EXPECT_EQ(at(2, 3), 4);
  // The run of 6 began past the right edge and must not show up in the last column.
  EXPECT_EQ(at(6, 3), 0);
  EXPECT_EQ(at(1, 0), 0);
}

}  // namespace
}  // namespace pluckor
