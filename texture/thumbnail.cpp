/*
 * Scales a record's picture to fit a box by choosing one source pixel for each thumbnail pixel.
 * The size is settled first, then the palette is unpacked into lookup tables, and the final loop
 * turns pixel bytes into colours through them. Pixels and palette come from the record's header
 * views, whose checks throw before anything is drawn.
 */
#include "texture/thumbnail.h"

#include <algorithm>
#include <array>

namespace pluckor {

Thumbnail MakeThumbnail(const TextureRecord& record, int box, int largestEnlargement, ThumbnailLook look) {
  const PaintedArea area = PaintedAreaOf(record);
  // Also keeps zero out of the divisions by the longest side below.
  if (area.width <= 0 || area.height <= 0) return {};
  const RecordHeader& header = record.header();

  Thumbnail thumbnail;
  const std::int64_t longest = std::max(area.width, area.height);
  if (longest <= box) {
    // Whole factors only: a longest side of 24 in a box of 64 gives 2, not 2.67.
    // largestEnlargement must be at least 1, or the clamp's bounds cross.
    const std::int64_t factor = std::clamp<std::int64_t>(box / longest, 1, largestEnlargement);
    thumbnail.width = static_cast<int>(area.width * factor);
    thumbnail.height = static_cast<int>(area.height * factor);
  } else {
    // The floor of 1 keeps thin pictures visible: 512 x 4 in a box of 64 would otherwise get
    // height 0.
    thumbnail.width = static_cast<int>(std::max<std::int64_t>(1, area.width * box / longest));
    thumbnail.height = static_cast<int>(std::max<std::int64_t>(1, area.height * box / longest));
  }

  const std::span<const std::uint8_t> palette = record.HeaderPalette();
  std::array<ColourRef, 256> entries{};
  std::array<std::uint8_t, 256> alphas{};
  for (std::size_t i = 0; i < static_cast<std::size_t>(header.colors); ++i) {
    entries[i] = MakeColourRef(palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]);
    alphas[i] = palette[4 * i + 3];
  }
  const bool overCheckerboard = look == ThumbnailLook::kAlphaOverCheckerboard;
  const std::uint8_t* pixels = record.HeaderPixels().data();
  const std::int64_t rowBytes = TextureRecord::RowBytes(header.width, header.colors);

  thumbnail.pixels.resize(static_cast<std::size_t>(thumbnail.width) * static_cast<std::size_t>(thumbnail.height));
  for (int y = 0; y < thumbnail.height; ++y) {
    // The division must come before the multiplication by rowBytes, so that it cuts to a whole
    // row: at half size, y = 3 starts at source row 6.
    const std::uint8_t* row = pixels + y * area.height / thumbnail.height * rowBytes;
    for (int x = 0; x < thumbnail.width; ++x) {
      const std::int64_t column = x * area.width / thumbnail.width;
      // 16 colours: byte m holds column 2m in its high nibble, 2m + 1 in its low.
      const std::uint8_t byte = row[header.colors == 256 ? column : column / 2];
      const int entry = header.colors == 256 ? byte : (column % 2 == 0 ? HighNibble(byte) : LowNibble(byte));
      const auto index = static_cast<std::size_t>(entry);
      thumbnail.pixels[static_cast<std::size_t>(y * thumbnail.width + x)] =
          overCheckerboard ? OverBackground(entries[index], alphas[index], CheckerboardAt(x, y)) : entries[index];
    }
  }
  return thumbnail;
}

}  // namespace pluckor
