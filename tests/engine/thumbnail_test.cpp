#include "texture/thumbnail.h"

#include <gtest/gtest.h>

#include "archive/failure.h"
#include "tests/engine/test_support.h"

namespace pluckor {
namespace {

using test_support::RecordOf;

fixture::TextureSpec Texture(int width, int length, int colors) {
  fixture::TextureSpec texture;
  texture.name = "t";
  texture.width = static_cast<std::uint16_t>(width);
  texture.length = static_cast<std::uint16_t>(length);
  const std::int64_t rowBytes = TextureRecord::RowBytes(width, colors);
  texture.pixels.resize(static_cast<std::size_t>(rowBytes * length));
  for (std::size_t i = 0; i < texture.pixels.size(); ++i) texture.pixels[i] = static_cast<std::uint8_t>(i * 37 + 5);
  for (int i = 0; i < colors; ++i) {
    const auto b = static_cast<std::uint8_t>(i);
    texture.palette.insert(texture.palette.end(),
                           {b, static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7),
                            static_cast<std::uint8_t>(i * 29)});
  }
  return texture;
}

// Each thumbnail pixel is the pixel of the preview's picture that it falls
// in, and the thumbnail has the size of the fitted box. In the alpha look
// that pixel is blended over the checkerboard as the alpha view blends it.
TEST(Thumbnail, ShowsThePreviewsPixelsFittedIntoTheBox) {
  const struct {
    int width, length, colors;
    int thumbnailWidth, thumbnailHeight;
  } cases[] = {
      {7, 5, 256, 28, 20},      // enlarged 4x, no more
      {20, 30, 256, 40, 60},    // enlarged 2x: 3x would not fit
      {200, 50, 256, 64, 16},   // shrunk by the exact ratio
      {10, 4, 16, 40, 16},      // 16 colours, two pixels a byte
      {9, 3, 16, 32, 12},       // an odd width paints the columns its row bytes hold
      {1, 600, 256, 1, 64},     // never narrower than a pixel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length) + ", " + std::to_string(c.colors));
    const TextureRecord record = TextureRecord::FromBytes(RecordOf(Texture(c.width, c.length, c.colors)), {});
    const PaintedArea area = PaintedAreaOf(record);
    PixelSurface preview(static_cast<int>(area.width), static_cast<int>(area.height), 0);
    DrawTexturePreview(record, preview);
    AlphaSurface alpha(static_cast<int>(area.width), static_cast<int>(area.height), 0);
    DrawTextureAlpha(record, alpha);

    const Thumbnail thumbnail = MakeThumbnail(record, 64, 4);
    const Thumbnail overCheckerboard = MakeThumbnail(record, 64, 4, ThumbnailLook::kAlphaOverCheckerboard);
    ASSERT_EQ(thumbnail.width, c.thumbnailWidth);
    ASSERT_EQ(thumbnail.height, c.thumbnailHeight);
    ASSERT_EQ(overCheckerboard.pixels.size(), thumbnail.pixels.size());
    for (int y = 0; y < thumbnail.height; ++y) {
      for (int x = 0; x < thumbnail.width; ++x) {
        const int column = static_cast<int>(x * area.width / thumbnail.width);
        const int row = static_cast<int>(y * area.height / thumbnail.height);
        ASSERT_EQ(thumbnail.Pixel(x, y), preview.Pixel(column, row)) << x << ", " << y;
        ASSERT_EQ(overCheckerboard.Pixel(x, y),
                  OverBackground(preview.Pixel(column, row), alpha.Pixel(column, row), CheckerboardAt(x, y)))
            << x << ", " << y;
      }
    }
  }
}

TEST(Thumbnail, RefusesARecordCutShortAndShowsNothingOfOtherColourCounts) {
  ByteArray cut = RecordOf(Texture(16, 16, 256));
  cut.resize(cut.size() - 300);
  EXPECT_THROW(MakeThumbnail(TextureRecord::FromBytes(cut, {}), 64, 4), FailureError);
  EXPECT_EQ(MakeThumbnail(TextureRecord::FromBytes(RecordOf(Texture(8, 8, 8)), {}), 64, 4).width, 0);
}

}  // namespace
}  // namespace pluckor
