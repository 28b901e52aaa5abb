#include "texture/preview_pixels.h"

#include <array>

#include "archive/failure.h"

namespace pluckor {
namespace {

// Paints each pixel of a 256- or 16-colour record as `entries` gives its
// palette entry: the pixel rows follow one another, top row first, with
// nothing between. Other colour counts paint nothing.
template <typename Value, typename EntryValue>
void PaintEntries(const TextureRecord& record, Surface<Value>& surface, EntryValue entryValue) {
  const RecordHeader& header = record.header();
  if (header.colors != 256 && header.colors != 16) return;
  const std::span<const std::uint8_t> palette = record.HeaderPalette();
  const std::uint8_t* pixel = record.HeaderPixels().data();

  std::array<Value, 256> entries{};
  for (std::size_t i = 0; i < static_cast<std::size_t>(header.colors); ++i) entries[i] = entryValue(&palette[4 * i]);

  if (header.colors == 256) {
    for (std::int64_t y = 0; y < header.height; ++y, pixel += header.width) {
      const std::span<Value> row = surface.VisibleRow(y, header.width);
      for (std::size_t x = 0; x < row.size(); ++x) row[x] = entries[pixel[x]];
    }
  } else {
    // Byte m of a row holds columns 2m (high nibble) and 2m + 1 (low nibble).
    const std::int64_t rowBytes = TextureRecord::RowBytes(header.width, header.colors);
    for (std::int64_t y = 0; y < header.height; ++y, pixel += rowBytes) {
      const std::span<Value> row = surface.VisibleRow(y, 2 * rowBytes);
      for (std::size_t m = 0; 2 * m < row.size(); ++m) {
        row[2 * m] = entries[HighNibble(pixel[m])];
        if (2 * m + 1 < row.size()) row[2 * m + 1] = entries[LowNibble(pixel[m])];
      }
    }
  }
}

}  // namespace

void DrawTexturePreview(const TextureRecord& record, PixelSurface& surface) {
  PaintEntries(record, surface, [](const std::uint8_t* entry) { return MakeColourRef(entry[0], entry[1], entry[2]); });
}

void DrawTextureAlpha(const TextureRecord& record, AlphaSurface& surface) {
  PaintEntries(record, surface, [](const std::uint8_t* entry) { return entry[3]; });
}

PaintedArea PaintedAreaOf(const TextureRecord& record) {
  const RecordHeader& header = record.header();
  if (header.colors != 256 && header.colors != 16) return {};
  record.HeaderPalette();
  record.HeaderPixels();
  const std::int64_t columns = header.colors == 16 ? 2 * TextureRecord::RowBytes(header.width, 16) : header.width;
  return {columns, header.height};
}

}  // namespace pluckor
