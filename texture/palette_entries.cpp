/*
 * Converts palettes between byte orders and into the colours a picture file shows.
 */
#include "texture/palette_entries.h"

#include "texture/shown_alpha.h"

namespace pluckor {

ByteArray SwapRedAndBlue(std::span<const std::uint8_t> palette, std::optional<std::uint8_t> fourth) {
  ByteArray swapped;
  swapped.reserve(palette.size());
  // Bytes after the last whole entry are dropped: 10 bytes give two entries.
  for (std::size_t at = 0; at + 4 <= palette.size(); at += 4) {
    swapped.insert(swapped.end(), {palette[at + 2], palette[at + 1], palette[at], fourth.value_or(palette[at + 3])});
  }
  return swapped;
}

std::vector<Rgba> ShownPalette(std::span<const std::uint8_t> palette, ImageFormat format) {
  // The division rounds down, so an incomplete last entry is left out and `entry[3]` stays within
  // the palette.
  std::vector<Rgba> shown(palette.size() / 4);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::uint8_t* entry = palette.data() + 4 * i;
    shown[i] = {entry[0], entry[1], entry[2], format == ImageFormat::kPng ? ShownAlpha(entry[3]) : std::uint8_t{255}};
  }
  return shown;
}

}  // namespace pluckor
