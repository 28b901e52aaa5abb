#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "archive/byte_array.h"
#include "archive/scan.h"
#include "archive/texture_list.h"
#include "texture/packed_pixels.h"
#include "texture/texture_record.h"

namespace pluckor {

// A colour as the window system takes it: red + 256 * green + 65536 * blue.
using ColourRef = std::uint32_t;

constexpr ColourRef MakeColourRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return red | (ColourRef{green} << 8) | (ColourRef{blue} << 16);
}

// An image that keeps what is painted on it, one value per pixel. Pixels
// painted outside it are dropped, as a window pane clips them; it grows only
// when asked to.
template <typename Value>
class Surface {
 public:
  Surface(int width, int height, Value background)
      : width_(width), height_(height), background_(background),
        pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background) {}

  int width() const { return width_; }
  int height() const { return height_; }

  // Columns 0 to count - 1 of row y, cut to the part inside the surface
  // (empty for a row outside it): pixels painted past the surface's edges are
  // dropped, and the clipping is worked out once per row.
  std::span<Value> VisibleRow(std::int64_t y, std::int64_t count) {
    if (y < 0 || y >= height_ || count <= 0) return {};
    const auto shown = static_cast<std::size_t>(std::min<std::int64_t>(count, width_));
    return {pixels_.data() + y * width_, shown};
  }
  Value Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
  void Clear() { pixels_.assign(pixels_.size(), background_); }

  // Makes the surface at least width x height, keeping every pixel where it
  // is; the new part shows the background.
  void GrowTo(int width, int height) {
    if (width <= width_ && height <= height_) return;
    Surface grown(std::max(width, width_), std::max(height, height_), background_);
    for (int y = 0; y < height_; ++y) {
      std::copy_n(pixels_.begin() + y * width_, width_, grown.pixels_.begin() + y * grown.width_);
    }
    *this = std::move(grown);
  }

 private:
  int width_;
  int height_;
  Value background_;
  std::vector<Value> pixels_;
};

using PixelSurface = Surface<ColourRef>;
// The palette alpha byte of each pixel, painted where the colours are.
using AlphaSurface = Surface<std::uint8_t>;

// Paints a texture record by its header's layout onto `surface` from its
// top-left corner, without clearing it first. 256-colour records take a byte
// per pixel; 16-colour records take a byte per two pixels, the high nibble at
// column 2m and the low nibble at 2m + 1. Other colour counts paint nothing.
// A record too short for its pixels or palette throws FailureError before
// anything is painted.
void DrawTexturePreview(const TextureRecord& record, PixelSurface& surface);

// The part of a surface that DrawTexturePreview paints, from the top-left
// corner: Width x Length for 256 colours, two columns per pixel byte for 16,
// nothing for other colour counts. Throws FailureError as DrawTexturePreview
// does for a record too short for its pixels or palette.
struct PaintedArea {
  std::int64_t width = 0;
  std::int64_t height = 0;
};
PaintedArea PaintedAreaOf(const TextureRecord& record);

// Paints the alpha byte of each pixel's palette entry, where and as
// DrawTexturePreview paints its colour.
void DrawTextureAlpha(const TextureRecord& record, AlphaSurface& surface);

// Palette alpha 0x80 and above is opaque; below it a pixel lets `behind`
// show through in proportion, down to 0, fully transparent.
constexpr std::uint8_t kOpaqueAlpha = 0x80;
constexpr ColourRef OverBackground(ColourRef colour, std::uint8_t alpha, ColourRef behind) {
  const ColourRef cover = std::min(alpha, kOpaqueAlpha);
  ColourRef blended = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const ColourRef front = (colour >> shift) & 0xFF;
    const ColourRef back = (behind >> shift) & 0xFF;
    blended |= ((front * cover + back * (kOpaqueAlpha - cover) + kOpaqueAlpha / 2) / kOpaqueAlpha) << shift;
  }
  return blended;
}

// The checkerboard that the alpha view shows through translucent pixels, at
// point (x, y) of the picture shown, whose top-left corner is (0, 0).
constexpr ColourRef CheckerboardAt(int x, int y) {
  constexpr int kSquare = 8;
  constexpr ColourRef kLight = 0xFFFFFF;
  constexpr ColourRef kDark = 0xCCCCCC;
  return (x / kSquare + y / kSquare) % 2 == 0 ? kLight : kDark;
}

}  // namespace pluckor
