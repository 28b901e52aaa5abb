#pragma once

#include <cstdint>
#include <vector>

#include "archive/byte_array.h"
#include "texture/decoded_picture.h"

// BMP files laid out as the editors write them, built by hand so that the
// tests can try every header, row order and pixel format the import reads.
namespace pluckor::test_support {

enum class BmpRows { kBottomUp, kTopDown };

struct BmpRecipe {
  int headerSize = 40;            // 12, 40, 52, 56, 108 or 124
  int bitCount = 8;               // 1, 4, 8, 16, 24 or 32
  std::uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  BmpRows rows = BmpRows::kBottomUp;
  bool padded = true;      // rows padded to four bytes
  int paletteEntries = 0;  // indexed files: 0 for the picture's palette size
};

// A picture of `width` x `height` pixels, rows top first as an editor shows
// it: indices into `palette`. Truecolour files store the colours.
struct TestPicture {
  int width = 0;
  int height = 0;
  ByteArray indices;
  std::vector<Rgba> palette;

  Rgba Colour(int x, int y) const { return palette[indices[static_cast<std::size_t>(y * width + x)]]; }
};

ByteArray MakeBmp(const BmpRecipe& recipe, const TestPicture& picture);

}  // namespace pluckor::test_support
