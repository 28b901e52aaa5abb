#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "archive/failure.h"

namespace pluckor {

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;

  bool operator==(const Rgba&) const = default;
};
static_assert(sizeof(Rgba) == 4, "pictures are handed to the quantiser as packed RGBA");

// A picture read out of an image file, its rows top first as an editor
// shows it. Indexed pictures keep their indices and the file's palette;
// others hold a colour per pixel.
struct DecodedPicture {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::string kind;  // how the file stores it, for messages: "8-bit", "RLE4", "RGBA PNG"
  bool indexed = false;
  ByteArray indices;          // indexed: one palette index per pixel
  std::vector<Rgba> palette;  // indexed: the file's palette
  std::vector<Rgba> colours;  // otherwise: one colour per pixel
  // PNG only: the archive's own alpha bytes, which the export keeps beside
  // the scaled ones in tRNS.
  std::optional<ByteArray> archiveAlpha;
};

// "is 32 × 64, but the texture is 64 × 32"
std::string SizeMismatch(std::int64_t width, std::int64_t height, std::int64_t textureWidth,
                         std::int64_t textureHeight);

}  // namespace pluckor
