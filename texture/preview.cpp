/*
 * Paints a record into a surface through a colour table built from its palette, and turns a failed
 * read into an Outcome. Both checked views are taken before the first pixel is written, so a
 * failure leaves the surface as it was.
 */
#include "texture/preview.h"

#include <array>

#include "archive/failure.h"

namespace pluckor {

PixelSurface::PixelSurface(int width, int height, ColourRef background)
    : width_(width), height_(height), background_(background),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background) {}

void DrawTexturePreview(const TextureRecord& record, PixelSurface& surface) {
  const RecordHeader& header = record.header();
  if (header.colors != 256 && header.colors != 16) return;
  const std::span<const std::uint8_t> palette = record.HeaderPalette();
  const std::uint8_t* pixel = record.HeaderPixels().data();

  std::array<ColourRef, 256> colours{};
  for (std::size_t i = 0; i < static_cast<std::size_t>(header.colors); ++i) {
    // Entries take four bytes; the fourth, alpha, is not used here.
    colours[i] = MakeColourRef(palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]);
  }

  // The pixel rows follow one another, top row first, with nothing between.
  if (header.colors == 256) {
    for (std::int64_t y = 0; y < header.height; ++y, pixel += header.width) {
      const std::span<ColourRef> row = surface.VisibleRow(y, header.width);
      for (std::size_t x = 0; x < row.size(); ++x) row[x] = colours[pixel[x]];
    }
  } else {
    // Byte m of a row holds columns 2m (high nibble) and 2m + 1 (low nibble).
    const std::int64_t rowBytes = TextureRecord::RowBytes(header.width, header.colors);
    // The pointer moves by the whole stored row even when the surface clips it. Width 7 gives 4
    // bytes and so paints 8 columns.
    for (std::int64_t y = 0; y < header.height; ++y, pixel += rowBytes) {
      const std::span<ColourRef> row = surface.VisibleRow(y, 2 * rowBytes);
      for (std::size_t m = 0; 2 * m < row.size(); ++m) {
        row[2 * m] = colours[HighNibble(pixel[m])];
        // A surface of odd width can cut the row between a byte's two nibbles.
        if (2 * m + 1 < row.size()) row[2 * m + 1] = colours[LowNibble(pixel[m])];
      }
    }
  }
}

// Only FailureError becomes a failed outcome; an unsupported colour count still completes, with
// nothing painted.
Outcome PreviewRow(const TextureRow& row, const ArchiveBytes& archive, PixelSurface& surface) {
  try {
    DrawTexturePreview(TextureRecord::Read(archive, row), surface);
  } catch (const FailureError& error) {
    return Outcome::Failed(error.what());
  }
  return Outcome::Completed();
}

}  // namespace pluckor
