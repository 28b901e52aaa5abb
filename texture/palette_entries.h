#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "archive/byte_array.h"
#include "texture/decoded_picture.h"
#include "texture/image_format.h"

// The archive keeps a palette entry as red, green, blue, alpha; a BMP file
// as blue, green, red and a fourth byte.
namespace pluckor {

// Each four-byte entry of `palette` with its first and third bytes swapped,
// which turns either order into the other; the fourth byte is kept, or is
// `fourth` when given.
ByteArray SwapRedAndBlue(std::span<const std::uint8_t> palette, std::optional<std::uint8_t> fourth = std::nullopt);

// The archive's palette as a picture file of `format` shows it: for PNG with
// the alpha scaled (ShownAlpha), for BMP, which carries no alpha, opaque.
std::vector<Rgba> ShownPalette(std::span<const std::uint8_t> palette, ImageFormat format);

}  // namespace pluckor
