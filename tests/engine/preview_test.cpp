/*
 * Draws textures into a pane and checks every pixel against the palette entry that the record's
 * own bytes select. WithPixels builds a texture with a predictable palette, RecordOf turns it into
 * record bytes, and EntryColour gives the colour expected for an index. Most tests draw such a
 * record directly; the last two write an archive, scan it and draw through its row. ExpectPane
 * covers the whole pane, so paint outside the picture fails a test just as missing paint does.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/preview_command.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/pictures.h"
#include "texture/preview_pixels.h"

namespace pluckor {
namespace {

using fixture::Pattern;
using test_support::RecordOf;

// Red and green of a palette entry made by WithPixels add up to 255. Here the middle byte 0x34
// makes 138 with 0x56 and 70 with 0x12, so with green in the middle no such entry can pass for
// untouched pane.
constexpr ColourRef kBackground = 0x123456;

// A texture with the given pixel bytes and a palette in which entry i is
// red i, green 255 - i, blue i / 2, and alpha varies.
fixture::TextureSpec WithPixels(int width, int length, int colors, ByteArray pixels) {
  fixture::TextureSpec texture;
  texture.name = "t";
  texture.width = static_cast<std::uint16_t>(width);
  texture.length = static_cast<std::uint16_t>(length);
  texture.pixels = std::move(pixels);
  for (int i = 0; i < colors; ++i) {
    const auto b = static_cast<std::uint8_t>(i);
    // Red alone tells all entries apart, so a wrong index shows as a wrong colour. Entry 200 is
    // red 200, green 55, blue 100 and alpha 232, which is 7400 cut to a byte.
    texture.palette.insert(texture.palette.end(),
                           {b, static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i / 2),
                            static_cast<std::uint8_t>(i * 37)});
  }
  return texture;
}

// Must follow the same formula as the palette in WithPixels. Alpha is left out because the preview
// ignores it.
ColourRef EntryColour(int i) {
  return MakeColourRef(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i / 2));
}

ByteArray Counting(std::size_t count, int step) {
  ByteArray bytes(count);
  // The values wrap at 256: with step 29, byte 9 is 264, stored as 8. An odd step repeats no value
  // within 256 bytes, so neighbouring pixels differ.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * static_cast<std::size_t>(step) + 3);
  return bytes;
}

// Every pixel of the pane is either painted as `expected` says or untouched.
void ExpectPane(const PixelSurface& pane, const std::function<std::optional<ColourRef>(int x, int y)>& expected) {
  for (int y = 0; y < pane.height(); ++y) {
    for (int x = 0; x < pane.width(); ++x) {
      // A mismatch leaves this helper at once, so a bad picture reports one pixel and not up to
      // 173313. An empty answer from `expected` stands for the background.
      ASSERT_EQ(pane.Pixel(x, y), expected(x, y).value_or(kBackground)) << "pixel " << x << ", " << y;
    }
  }
}

TEST(Preview, Paints256ColourPixelsFromThePalette) {
  const int width = 7;
  const int length = 5;
  fixture::TextureSpec texture = WithPixels(width, length, 256, Counting(width * length, 29));
  const ByteArray record = RecordOf(texture);
  PixelSurface pane(441, 393, kBackground);
  DrawTexturePreview(TextureRecord::FromBytes(record, {}), pane);
  ExpectPane(pane, [&](int x, int y) -> std::optional<ColourRef> {
    if (x >= width || y >= length) return std::nullopt;
    // Pixel bytes start at byte 64 of the record and run row by row. Pixel (2, 1) is byte 64 + 7 +
    // 2 = 73, which holds 8 and so shows entry 8.
    return EntryColour(record[static_cast<std::size_t>(64 + y * width + x)]);
  });
}

TEST(Preview, AlphaDoesNotChangeTheColour) {
  fixture::TextureSpec texture = WithPixels(2, 1, 256, {0, 1});
  std::copy_n(texture.palette.begin(), 3, texture.palette.begin() + 4);  // entry 1 = entry 0 but for alpha
  // The copy took three bytes, so the alphas are still 0 and 37. If they were equal, the test
  // would show nothing.
  ASSERT_NE(texture.palette[3], texture.palette[7]);
  PixelSurface pane(441, 393, kBackground);
  DrawTexturePreview(TextureRecord::FromBytes(RecordOf(texture), {}), pane);
  EXPECT_EQ(pane.Pixel(0, 0), EntryColour(0));
  EXPECT_EQ(pane.Pixel(1, 0), EntryColour(0));
}

struct NibbleCase {
  int width;
  int bytesPerRow;  // W / 2 rounded half to even
};

TEST(Preview, Paints16ColourPixelsTwoToAByte) {
  // Halves round to the even number: width 1 gives 0 bytes and paints nothing, width 5 gives 2
  // bytes and four pixels, width 7 gives 4 bytes and eight pixels, one more than its width.
  const NibbleCase cases[] = {{4, 2}, {1, 0}, {5, 2}, {7, 4}, {2, 1}};
  const int length = 3;
  for (const NibbleCase& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width));
    const fixture::TextureSpec texture = WithPixels(c.width, length, 16, Counting(8 * length, 13));
    const ByteArray record = RecordOf(texture);
    PixelSurface pane(441, 393, kBackground);
    DrawTexturePreview(TextureRecord::FromBytes(record, {}), pane);
    ExpectPane(pane, [&](int x, int y) -> std::optional<ColourRef> {
      if (y >= length || x >= 2 * c.bytesPerRow) return std::nullopt;
      // The left pixel is the high half of the byte. At width 5, pixel (3, 1) lies in byte 64 + 2
      // + 1 = 67, which holds 0x2A, and its low half selects entry 10.
      const std::uint8_t byte = record[static_cast<std::size_t>(64 + y * c.bytesPerRow + x / 2)];
      return EntryColour(x % 2 == 0 ? byte >> 4 : byte & 0x0F);
    });
  }
}

TEST(Preview, OtherColourCountsPaintNothing) {
  for (const std::uint16_t colors : {0, 8, 255, 257}) {
    SCOPED_TRACE(colors);
    fixture::TextureSpec texture = WithPixels(4, 4, 16, Counting(16, 1));
    // Pixels and palette stay those of a good 16-colour texture and just the count changes. 255
    // and 257 show that nothing near 256 is taken for it.
    texture.colors = colors;
    PixelSurface pane(441, 393, kBackground);
    DrawTexturePreview(TextureRecord::FromBytes(RecordOf(texture), {}), pane);
    ExpectPane(pane, [](int, int) { return std::nullopt; });
  }
}

// The pane is 441 pixels wide, an odd number, so a 16-colour row is cut
// between the two pixels of one byte.
TEST(Preview, LargeTexturesAreClippedToThePane) {
  const int width = 450;
  const int length = 400;
  for (const int colors : {256, 16}) {
    SCOPED_TRACE(colors);
    // Rows are as far apart as the texture is wide, not the pane: the second row starts 450 bytes
    // after the first with 256 colours and 225 with 16. Stepping by the pane's width would slant
    // the picture.
    const int rowBytes = colors == 256 ? width : width / 2;
    const fixture::TextureSpec texture = WithPixels(width, length, colors, Counting(rowBytes * length, 7));
    const ByteArray record = RecordOf(texture);
    PixelSurface pane(441, 393, kBackground);
    DrawTexturePreview(TextureRecord::FromBytes(record, {}), pane);
    ExpectPane(pane, [&](int x, int y) -> std::optional<ColourRef> {
      if (colors == 256) return EntryColour(record[static_cast<std::size_t>(64 + y * width + x)]);
      const std::uint8_t byte = record[static_cast<std::size_t>(64 + y * rowBytes + x / 2)];
      return EntryColour(x % 2 == 0 ? byte >> 4 : byte & 0x0F);
    });
  }
}

// Rows of a scanned archive whose record does not hold what its header says.
TEST(Preview, RecordsThatDoNotHoldTheirPictureFailWithoutPainting) {
  struct Case {
    std::string what;
    std::function<void(fixture::TextureSpec&)> damage;
  };
  const Case cases[] = {
      {"pixel count past the record", [](fixture::TextureSpec& t) { t.pixelByteCount = 100000; }},
      {"pixel count below width x height", [](fixture::TextureSpec& t) { t.pixelByteCount = 10; }},
      {"palette past the record",
       [](fixture::TextureSpec& t) {
         // Leaves 100 entries, 400 bytes, where the 256 colours set next call for 1024.
         t.palette.resize(4 * 100);
         t.colors = 256;
       }},
      {"record shorter than its header", [](fixture::TextureSpec& t) { t.filesize = 40; }},
      {"record past the archive", [](fixture::TextureSpec& t) { t.filesize = 0x7FFFFFF0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchFolder folder;
    fixture::TextureSpec texture = WithPixels(8, 8, 256, Counting(64, 5));
    c.damage(texture);
    const test_support::Scanned scanned = test_support::WriteAndScan(
        fixture::Build(test_support::OneSection(fixture::Layout::kCh, 2, {texture})), fixture::Layout::kCh);
    // The damage must not keep the scan from listing the row; the error is due when the row is
    // previewed.
    ASSERT_EQ(scanned.list.RowCount(), 1);
    PixelSurface pane(441, 393, kBackground);
    const Outcome outcome = PreviewRow(scanned.list.Row(1), scanned.archive, pane);
    ASSERT_TRUE(outcome.failed());
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the message begins with the archive's name and the record's offset.
    EXPECT_EQ(outcome.message.rfind("CH.PAC: at byte " + std::to_string(scanned.list.Row(1).offset), 0), 0u)
        << outcome.message;
    EXPECT_NE(outcome.message.find("2_t"), std::string::npos) << outcome.message;
    ExpectPane(pane, [](int, int) { return std::nullopt; });
  }
}

TEST(Preview, RowPaintsItsRecordFromTheScannedBytes) {
  test_support::ScratchFolder folder;
  const fixture::TextureSpec texture = fixture::Picture(Pattern::kRings, "r", 32, 16, 16);
  const test_support::Scanned scanned = test_support::WriteAndScan(
      fixture::Build(test_support::OneSection(fixture::Layout::kCh2, 70, {texture})), fixture::Layout::kCh2);
  PixelSurface viaRow(441, 393, kBackground);
  ASSERT_FALSE(PreviewRow(scanned.list.Row(1), scanned.archive, viaRow).failed());
  PixelSurface direct(441, 393, kBackground);
  DrawTexturePreview(TextureRecord::FromBytes(RecordOf(texture), {}), direct);
  ExpectPane(viaRow, [&](int x, int y) { return std::optional<ColourRef>(direct.Pixel(x, y)); });
  // Two blank panes would also be equal, so this makes sure that something was painted.
  EXPECT_NE(viaRow.Pixel(0, 0), kBackground);
}

}  // namespace
}  // namespace pluckor
