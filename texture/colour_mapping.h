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
  // How many of the picture's colours had to give way to another one
  // because the palette has no room for them all.
  int coloursMerged = 0;
};

// Whether `entry` of `palette` shows `colour`: the same bytes, or both fully
// transparent, where the colour cannot be seen.
bool EntryShows(std::span<const Rgba> palette, std::size_t entry, const Rgba& colour);

// What is known of the picture's pixels besides their colours, each empty
// or one index per pixel.
struct MappingHints {
  std::span<const std::uint8_t> before;  // the texture's indices before the edit
  std::span<const std::uint8_t> file;    // the indices the picture's file gives
};

// Maps `pixels` (width x height, rows top first) onto `palette`, which has
// 16 or 256 entries, keeping every index it can:
//  - a colour that an entry holds, alpha included, takes that entry; when
//    several hold it, a pixel keeps the entry it had before when that shows
//    its colour, else the one its file gives it when that does, else the
//    first. A fully transparent pixel takes any fully transparent entry,
//    since its colour cannot be seen;
//  - colours that no entry holds go first into entries the edit emptied,
//    each into the one whose pixels it took most (a recolour keeps its
//    entry), then into entries that no pixel used, when there are enough of
//    them, so the picture still comes back exactly;
//  - otherwise, for a picture of up to twice as many colours as entries,
//    the least-used colours give way, each to the colour nearest to it of
//    those that stay, until the rest fit: colours of old entries keep their
//    entries, and new colours take the entries left free as above. The fewest pixels
//    change; of colours used as often, the one nearer to another gives way
//    first, and a new colour before an old one;
//  - a picture of more colours goes through libimagequant, without
//    dithering, and each of its colours goes into the entry of the old
//    colour whose pixels it took most, so that as many pixels as can keep
//    their index.
ColourMapping MapToPalette(std::span<const Rgba> pixels, std::int64_t width, std::int64_t height,
                           std::vector<Rgba> palette, const MappingHints& hints = {});

}  // namespace pluckor
