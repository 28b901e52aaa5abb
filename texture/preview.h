#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "archive/byte_array.h"
#include "archive/outcome.h"
#include "archive/scan.h"
#include "archive/texture_list.h"
#include "texture/texture_record.h"

namespace pluckor {

// A colour as the window system takes it: red + 256 * green + 65536 * blue.
using ColourRef = std::uint32_t;

constexpr ColourRef MakeColourRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return red | (ColourRef{green} << 8) | (ColourRef{blue} << 16);
}

// A fixed-size image that keeps what is painted on it. Pixels painted
// outside it are dropped, as a window pane clips them.
class PixelSurface {
 public:
  PixelSurface(int width, int height, ColourRef background);

  int width() const { return width_; }
  int height() const { return height_; }

  // Columns 0 to count - 1 of row y, cut to the part inside the surface
  // (empty for a row outside it): pixels painted past the surface's edges are
  // dropped, and the clipping is worked out once per row.
  std::span<ColourRef> VisibleRow(std::int64_t y, std::int64_t count) {
    if (y < 0 || y >= height_ || count <= 0) return {};
    const auto shown = static_cast<std::size_t>(std::min<std::int64_t>(count, width_));
    return {pixels_.data() + y * width_, shown};
  }
  ColourRef Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
  void Clear() { pixels_.assign(pixels_.size(), background_); }

 private:
  int width_;
  int height_;
  ColourRef background_;
  std::vector<ColourRef> pixels_;
};

constexpr int HighNibble(std::uint8_t b) { return (b & 0xF0) / 16; }
constexpr int LowNibble(std::uint8_t b) { return b & 0x0F; }

// Paints a texture record by its header's layout onto `surface` from its
// top-left corner, without clearing it first. 256-colour records take a byte
// per pixel; 16-colour records take a byte per two pixels, the high nibble at
// column 2m and the low nibble at 2m + 1. Other colour counts paint nothing.
// A record too short for its pixels or palette throws FailureError before
// anything is painted.
void DrawTexturePreview(const TextureRecord& record, PixelSurface& surface);

// Reads the row's record (its Filesize bytes from its Offset) and paints it.
Outcome PreviewRow(const TextureRow& row, const ArchiveBytes& archive, PixelSurface& surface);

}  // namespace pluckor
