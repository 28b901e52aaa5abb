#include "texture/palette_entries.h"

#include "texture/shown_alpha.h"

namespace pluckor {

ByteArray SwapRedAndBlue(std::span<const std::uint8_t> palette, std::optional<std::uint8_t> fourth) {
  ByteArray swapped(palette.size() / 4 * 4);
  SwapRedAndBlueInto(palette, swapped.data(), fourth);
  return swapped;
}

void SwapRedAndBlueInto(std::span<const std::uint8_t> palette, std::uint8_t* out, std::optional<std::uint8_t> fourth) {
  for (std::size_t at = 0; at + 4 <= palette.size(); at += 4) {
    out[at] = palette[at + 2];
    out[at + 1] = palette[at + 1];
    out[at + 2] = palette[at];
    out[at + 3] = fourth.value_or(palette[at + 3]);
  }
}

std::vector<Rgba> ShownPalette(std::span<const std::uint8_t> palette, ImageFormat format) {
  std::vector<Rgba> shown(palette.size() / 4);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::uint8_t* entry = palette.data() + 4 * i;
    shown[i] = {entry[0], entry[1], entry[2], format == ImageFormat::kPng ? ShownAlpha(entry[3]) : std::uint8_t{255}};
  }
  return shown;
}

}  // namespace pluckor
