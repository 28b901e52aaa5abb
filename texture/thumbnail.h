#pragma once

#include <cstdint>
#include <vector>

#include "texture/preview_pixels.h"
#include "texture/texture_record.h"

namespace pluckor {

// A texture fitted into a square box, as the gallery shows it.
struct Thumbnail {
  int width = 0;
  int height = 0;
  std::vector<ColourRef> pixels;  // row by row, top row first

  ColourRef Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// What a thumbnail shows of each pixel: its colour, as the gallery does, or
// its colour over the checkerboard by its palette alpha, as the preview's
// alpha view does (the checkerboard's squares at thumbnail pixels).
enum class ThumbnailLook { kColours, kAlphaOverCheckerboard };

// The picture that the preview paints of `record` (PaintedAreaOf), fitted
// into a `box` x `box` square keeping its aspect ratio, shrunk by the exact
// ratio or enlarged by a whole factor up to `largestEnlargement`, nearest
// neighbour: each thumbnail pixel shows the texture pixel it falls in. Only
// the pixels it shows are read, so a large texture costs no more than a
// small one. A record of another colour count gives an empty thumbnail; one
// too short for its pixels or palette throws FailureError as the preview
// does.
Thumbnail MakeThumbnail(const TextureRecord& record, int box, int largestEnlargement,
                        ThumbnailLook look = ThumbnailLook::kColours);

}  // namespace pluckor
