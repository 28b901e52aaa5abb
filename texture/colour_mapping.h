#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "archive/byte_array.h"
#include "texture/decoded_picture.h"

namespace pluckor {

// A picture's colours expressed as indices into a texture's palette.
struct ColourMapping {
  ByteArray indices;          // one per pixel
  std::vector<Rgba> palette;  // the palette afterwards, as many entries as before
  std::vector<bool> changed;  // which entries differ from the palette given
  bool quantised = false;     // whether the colours had to be reduced
};

// Maps `pixels` (width x height, rows top first) onto `palette`, which has
// 16 or 256 entries:
//  - a colour that an entry holds, alpha included, takes that entry (the
//    first, when several hold it); a fully transparent pixel takes any fully
//    transparent entry, since its colour cannot be seen;
//  - colours that no entry holds go into entries that no pixel uses, when
//    there are enough of them, so the picture still comes back exactly;
//  - otherwise libimagequant reduces the picture to the palette's size,
//    without dithering, and its palette replaces the texture's.
ColourMapping MapToPalette(std::span<const Rgba> pixels, std::int64_t width, std::int64_t height,
                           std::vector<Rgba> palette);

}  // namespace pluckor
