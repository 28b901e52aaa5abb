/*
 * Turns a recipe and a small picture into the bytes of a BMP file held in memory. MakeBmp works
 * out where the palette and pixels start, allocates that much zeroed space, patches the header
 * fields into it by offset, fills the palette and then appends the rows. The recipe's row order
 * becomes a list of picture rows that both pixel paths follow. RLE recipes hand that list to
 * RleRows; the others pack each row bit by bit into a buffer of one stride.
 */
#include "tests/engine/bmp_files.h"

namespace pluckor::test_support {
namespace {

// Grows the array with zeros when the field would end past it, so that all `width` bytes exist
// before PutLE writes them.
void Put(ByteArray& bytes, std::size_t at, std::uint32_t value, int width) {
  if (bytes.size() < at + static_cast<std::size_t>(width)) bytes.resize(at + static_cast<std::size_t>(width));
  PutLE(&bytes[at], value, width);
}

// RLE rows: the first three pixels of each row as a literal group, the rest
// as runs (RLE4 runs alternate the two nibbles of their byte).
ByteArray RleRows(const BmpRecipe& recipe, const TestPicture& picture, const std::vector<int>& order) {
  const bool four = recipe.compression == 2;
  ByteArray out;
  for (const int y : order) {
    const auto index = [&](int x) { return picture.indices[static_cast<std::size_t>(y * picture.width + x)]; };
    const int literal = std::min(3, picture.width);
    // After a zero, a count of 3 or more opens a literal group; 0, 1 and 2 there mean end of row,
    // end of bitmap and jump.
    out.insert(out.end(), {0, static_cast<std::uint8_t>(literal)});
    std::size_t bytes = 0;
    if (four) {
      for (int x = 0; x < literal; x += 2, ++bytes) {
        // The left pixel takes the high nibble. Three pixels give two bytes, the second with an
        // empty low nibble.
        out.push_back(static_cast<std::uint8_t>(index(x) << 4 | (x + 1 < literal ? index(x + 1) : 0)));
      }
    } else {
      for (int x = 0; x < literal; ++x, ++bytes) out.push_back(index(x));
    }
    // Literal groups fill whole 16-bit words: three RLE8 pixels take three bytes and a zero, three
    // RLE4 pixels already take two.
    if (bytes % 2) out.push_back(0);
    for (int x = literal; x < picture.width;) {
      if (four && x + 1 < picture.width) {
        out.insert(out.end(), {2, static_cast<std::uint8_t>(index(x) << 4 | index(x + 1))});
        x += 2;
      } else {
        // The count is one byte, hence the limit of 255. RLE4 comes here only for a last single
        // pixel, held in the high nibble.
        int run = 1;
        while (!four && x + run < picture.width && run < 255 && index(x + run) == index(x)) ++run;
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(run), static_cast<std::uint8_t>(four ? index(x) << 4 : index(x))});
        x += run;
      }
    }
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

}  // namespace

ByteArray MakeBmp(const BmpRecipe& recipe, const TestPicture& picture) {
  const bool core = recipe.headerSize == 12;
  const bool indexed = recipe.bitCount <= 8;
  const int entries =
      indexed ? (recipe.paletteEntries ? recipe.paletteEntries : static_cast<int>(picture.palette.size())) : 0;
  const int entrySize = core ? 3 : 4;
  const bool masks = recipe.compression == 3;
  // A 40-byte header is followed by 12 bytes of masks; longer headers hold them inside. Either way
  // they start at byte 54.
  const std::size_t paletteAt =
      14 + static_cast<std::size_t>(recipe.headerSize) + (masks && recipe.headerSize == 40 ? 12 : 0);
  const std::size_t pixelsAt = paletteAt + static_cast<std::size_t>(entries * entrySize);

  ByteArray bmp(pixelsAt, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put(bmp, 10, static_cast<std::uint32_t>(pixelsAt), 4);
  Put(bmp, 14, static_cast<std::uint32_t>(recipe.headerSize), 4);
  // A negative height marks rows stored top first.
  const int storedHeight = recipe.rows == BmpRows::kTopDown ? -picture.height : picture.height;
  if (core) {
    Put(bmp, 18, static_cast<std::uint32_t>(picture.width), 2);
    Put(bmp, 20, static_cast<std::uint32_t>(picture.height), 2);
    Put(bmp, 22, 1, 2);
    Put(bmp, 24, static_cast<std::uint32_t>(recipe.bitCount), 2);
  } else {
    Put(bmp, 18, static_cast<std::uint32_t>(picture.width), 4);
    Put(bmp, 22, static_cast<std::uint32_t>(storedHeight), 4);
    Put(bmp, 26, 1, 2);
    Put(bmp, 28, static_cast<std::uint32_t>(recipe.bitCount), 2);
    Put(bmp, 30, recipe.compression, 4);
    Put(bmp, 46, static_cast<std::uint32_t>(entries), 4);
    if (masks) {
      const std::uint32_t red = recipe.bitCount == 16 ? 0xF800 : 0x00FF0000;
      const std::uint32_t green = recipe.bitCount == 16 ? 0x07E0 : 0x0000FF00;
      const std::uint32_t blue = recipe.bitCount == 16 ? 0x001F : 0x000000FF;
      Put(bmp, 54, red, 4);
      Put(bmp, 58, green, 4);
      Put(bmp, 62, blue, 4);
    }
  }
  for (int i = 0; i < entries; ++i) {
    // Entries beyond the picture's palette, when the recipe asks for more, are a default Rgba.
    const Rgba colour =
        i < static_cast<int>(picture.palette.size()) ? picture.palette[static_cast<std::size_t>(i)] : Rgba{};
    const std::size_t at = paletteAt + static_cast<std::size_t>(i * entrySize);
    bmp[at] = colour.blue;
    bmp[at + 1] = colour.green;
    bmp[at + 2] = colour.red;
  }

  std::vector<int> order;  // picture rows in the order they are stored
  for (int i = 0; i < picture.height; ++i)
    order.push_back(recipe.rows == BmpRows::kTopDown ? i : picture.height - 1 - i);
  if (recipe.compression == 1 || recipe.compression == 2) {
    const ByteArray rle = RleRows(recipe, picture, order);
    bmp.insert(bmp.end(), rle.begin(), rle.end());
    return bmp;
  }
  const std::size_t rowBits = static_cast<std::size_t>(picture.width * recipe.bitCount);
  // Seven 8-bit pixels are 56 bits: 8 bytes padded, 7 unpadded.
  const std::size_t stride = recipe.padded ? (rowBits + 31) / 32 * 4 : (rowBits + 7) / 8;
  for (const int y : order) {
    ByteArray row(stride, 0);
    for (int x = 0; x < picture.width; ++x) {
      const auto bit = static_cast<std::size_t>(x * recipe.bitCount);
      const Rgba colour = picture.Colour(x, y);
      switch (recipe.bitCount) {
        case 1:
        case 4:
        case 8: {
          // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0.
          const int shift = 8 - recipe.bitCount - static_cast<int>(bit % 8);
          row[bit / 8] |=
              static_cast<std::uint8_t>(picture.indices[static_cast<std::size_t>(y * picture.width + x)] << shift);
          break;
        }
        case 16:  // 5-6-5 with masks, 5-5-5 without
          Put(row, bit / 8,
              masks ? (colour.red >> 3) << 11 | (colour.green >> 2) << 5 | colour.blue >> 3
                    : (colour.red >> 3) << 10 | (colour.green >> 3) << 5 | colour.blue >> 3,
              2);
          break;
        case 24:
          row[bit / 8] = colour.blue;
          row[bit / 8 + 1] = colour.green;
          row[bit / 8 + 2] = colour.red;
          break;
        default:
          // Alpha is widened first, because a byte promotes to int and 255 << 24 does not fit in
          // one.
          Put(row, bit / 8, std::uint32_t{colour.alpha} << 24 | colour.red << 16 | colour.green << 8 | colour.blue, 4);
      }
    }
    bmp.insert(bmp.end(), row.begin(), row.end());
  }
  // The total is known only once every row has been appended.
  Put(bmp, 2, static_cast<std::uint32_t>(bmp.size()), 4);
  return bmp;
}

}  // namespace pluckor::test_support
