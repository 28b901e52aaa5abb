/*
 * Decodes a BMP file into either palette indices or opaque colours. ReadBmp has ReadLayout check
 * the headers first, and the later steps take their positions and sizes from the resulting Layout
 * without checking those fields again. Pictures of up to 8 bits per pixel get a palette and go
 * through the plain or the RLE index reader; deeper ones go through the colour reader. Each row
 * reader returns the position where its data ended, which RequireNothingAfter compares with the
 * file's length. Problems leave as a thrown Refusal, so no partly filled picture is returned.
 */
#include "texture/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>

#include "texture/packed_pixels.h"

namespace pluckor {
namespace {

constexpr std::int64_t kFileHeaderSize = 14;
// Bounds width times height, which also keeps later products such as stride times height well
// inside 64 bits.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 32;

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitFields = 6
};

// Fields at positions the layout has checked to lie inside the file.
std::uint32_t U16(std::span<const std::uint8_t> bytes, std::int64_t at) {
  return static_cast<std::uint32_t>(GetLE(&bytes[static_cast<std::size_t>(at)], 2));
}

std::uint32_t U32(std::span<const std::uint8_t> bytes, std::int64_t at) {
  return static_cast<std::uint32_t>(GetLE(&bytes[static_cast<std::size_t>(at)], 4));
}

// One colour channel of a 16- or 32-bit pixel, scaled to eight bits.
class Channel {
 public:
  // The mask 0x03E0 gives shift 5 and maximum 31. A zero mask is handled apart, because its
  // trailing zero count is 32 and shifting a 32-bit value that far is undefined.
  explicit Channel(std::uint32_t mask)
      : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), max_(mask ? mask >> shift_ : 0) {}

  std::uint8_t Of(std::uint32_t pixel) const {
    if (max_ == 0) return 0;
    // The value is 64 bits wide because a wide mask times 255 would overflow 32. Adding half the
    // maximum rounds to nearest: 16 out of 31 becomes (4080 + 15) / 31 = 132. The value cannot
    // exceed the maximum, so the result fits a byte.
    const std::uint64_t value = (pixel & mask_) >> shift_;
    return static_cast<std::uint8_t>((value * 255 + max_ / 2) / max_);
  }

 private:
  std::uint32_t mask_;
  int shift_;
  std::uint64_t max_;
};

// What the headers say about the picture, every field checked.
struct Layout {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kRgb;
  // Stays zero for 24-bit pixels, whose bytes are picked by position.
  std::array<std::uint32_t, 3> masks{};  // red, green, blue, for 16 and 32 bits
  std::int64_t paletteStart = 0;
  int paletteEntrySize = 4;
  std::int64_t paletteCount = 0;
  std::int64_t pixelsAt = 0;
};

// Marks the refusal as a length fault, unlike refusals about the file's contents.
[[noreturn]] void CutShort(const std::string& what, std::int64_t length) {
  throw Refusal("is " + std::to_string(length) + " bytes long, " + what, FailureKind::kLength);
}

std::string Kind(int bitCount, std::uint32_t compression) {
  if (compression == kRle8) return "RLE8";
  if (compression == kRle4) return "RLE4";
  return std::to_string(bitCount) + "-bit";
}

[[noreturn]] void RefuseEncoding(const std::string& why) {
  throw Refusal(why + ": save it again as an uncompressed or RLE BMP, or as PNG");
}

// Returns just for the pairs that the row readers handle. A known compression with the wrong bit
// count breaks out to the last refusal, while the JPEG, PNG and default cases need no break
// because RefuseEncoding does not return.
void RequireKnownEncoding(int bitCount, std::uint32_t compression, bool coreHeader) {
  switch (compression) {
    case kRgb:
      if (bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24) return;
      if (!coreHeader && (bitCount == 16 || bitCount == 32)) return;
      break;
    case kRle8:
      if (bitCount == 8) return;
      break;
    case kRle4:
      if (bitCount == 4) return;
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (bitCount == 16 || bitCount == 32) return;
      break;
    case kJpeg:
      RefuseEncoding("holds a JPEG picture inside the BMP");
    case kPng:
      RefuseEncoding("holds a PNG picture inside the BMP");
    default:
      RefuseEncoding("uses BMP compression " + std::to_string(compression) + ", which this tool does not read");
  }
  RefuseEncoding("is " + std::to_string(bitCount) + "-bit with BMP compression " + std::to_string(compression) +
                 ", which no BMP reader takes");
}

Layout ReadLayout(std::span<const std::uint8_t> file, std::int64_t width, std::int64_t height) {
  const auto length = static_cast<std::int64_t>(file.size());
  // These 18 bytes cover the signature, the pixel offset at 10 and the header size at 14, so those
  // can be read before the size of the header is known.
  if (length < kFileHeaderSize + 4) CutShort("too short for a BMP header", length);
  if (file[0] != 'B' || file[1] != 'M') throw Refusal("is not a BMP file: it does not begin with \"BM\"");
  const std::uint32_t headerSize = U32(file, 14);
  const bool core = headerSize == 12;
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124) {
    throw Refusal("has a BMP header of " + std::to_string(headerSize) +
                  " bytes, which is none of the kinds this tool reads (12, 40, 52, 56, 108 or 124 bytes): "
                  "save it again as an ordinary BMP, or as PNG");
  }
  if (length < kFileHeaderSize + headerSize) CutShort("which ends inside its BMP header", length);

  Layout layout;
  std::int64_t storedHeight = 0;
  std::uint32_t colorsUsed = 0;
  // The core header has unsigned 16-bit sizes, so its rows are always bottom-up, and it has no
  // compression or colour count; those keep their defaults.
  if (core) {
    layout.width = U16(file, 18);
    storedHeight = U16(file, 20);
    layout.bitCount = static_cast<int>(U16(file, 24));
    layout.paletteEntrySize = 3;
  } else {
    layout.width = static_cast<std::int32_t>(U32(file, 18));
    storedHeight = static_cast<std::int32_t>(U32(file, 22));
    layout.bitCount = static_cast<int>(U16(file, 28));
    layout.compression = U32(file, 30);
    colorsUsed = U32(file, 46);
  }
  layout.topDown = storedHeight < 0;
  // The stored height is held in 64 bits, so even the lowest 32-bit value can be negated.
  layout.height = storedHeight < 0 ? -storedHeight : storedHeight;
  if (layout.width != width || layout.height != height) {
    throw Refusal(SizeMismatch(layout.width, layout.height, width, height));
  }
  // The sign tests come first so that the division never meets a zero height. Dividing avoids
  // overflowing the product: at height 4096 the widest picture is 2^32 / 4096 = 1048576 pixels.
  if (width <= 0 || height <= 0 || width > kMaxPixels / height) {
    throw Refusal(SizeMismatch(layout.width, layout.height, width, height) + ", too large to import");
  }
  RequireKnownEncoding(layout.bitCount, layout.compression, core);

  layout.paletteStart = kFileHeaderSize + headerSize;
  if (layout.compression == kBitFields || layout.compression == kAlphaBitFields) {
    // A 40-byte header is followed by the masks; the longer ones hold them.
    const std::int64_t masksAt = kFileHeaderSize + 40;
    // The palette and pixels can start only after the masks: three of 4 bytes each, or four when
    // there is one for alpha. The fourth is skipped and not read.
    if (headerSize == 40) layout.paletteStart += layout.compression == kBitFields ? 12 : 16;
    // Matters for the 40-byte header, which ends where the masks begin. A 52-byte header already
    // reaches byte 66, the end of the third mask.
    if (length < masksAt + 12) CutShort("which ends inside its colour masks", length);
    layout.masks = {U32(file, masksAt), U32(file, masksAt + 4), U32(file, masksAt + 8)};
  } else if (layout.bitCount == 16) {
    // Without masks in the file, 16-bit pixels have five bits per channel, with red highest and
    // the top bit unused.
    layout.masks = {0x7C00, 0x03E0, 0x001F};
  } else if (layout.bitCount == 32) {
    layout.masks = {0xFF0000, 0x00FF00, 0x0000FF};
  }

  layout.pixelsAt = U32(file, 10);
  if (layout.pixelsAt < layout.paletteStart) {
    throw Refusal("says its pixels start at byte " + std::to_string(layout.pixelsAt) +
                  ", inside its headers, so it is damaged");
  }
  if (layout.pixelsAt > length) {
    CutShort("but says its pixels start at byte " + std::to_string(layout.pixelsAt), length);
  }
  if (layout.bitCount <= 8) {
    // Writers that leave the count of colours at 0 mean all of them; the
    // palette can only be as long as the room before the pixels.
    const std::int64_t most = std::int64_t{1} << layout.bitCount;
    const std::int64_t declared = colorsUsed == 0 ? most : std::min<std::int64_t>(colorsUsed, most);
    // A 4-bit file whose palette starts at 54 and pixels at 94 has room for (94 - 54) / 4 = 10
    // entries, even if it declares 16. This bound also keeps ReadPalette inside the file.
    layout.paletteCount = std::min(declared, (layout.pixelsAt - layout.paletteStart) / layout.paletteEntrySize);
    if (layout.paletteCount == 0) {
      throw Refusal("is " + Kind(layout.bitCount, layout.compression) + " but holds no palette");
    }
  }
  return layout;
}

std::vector<Rgba> ReadPalette(std::span<const std::uint8_t> file, const Layout& layout) {
  std::vector<Rgba> palette(static_cast<std::size_t>(layout.paletteCount));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::size_t at =
        static_cast<std::size_t>(layout.paletteStart) + i * static_cast<std::size_t>(layout.paletteEntrySize);
    // Blue comes first in the file for both entry sizes; the fourth byte of a 4-byte entry is
    // ignored.
    palette[i] = {file[at + 2], file[at + 1], file[at], 255};
  }
  return palette;
}

// The bytes of each stored row: padded to four bytes as the format says, or
// packed when the file holds too little for padded rows.
std::int64_t RowStride(std::span<const std::uint8_t> file, const Layout& layout) {
  const std::int64_t bits = layout.width * layout.bitCount;
  // Five 24-bit pixels take 120 bits, which makes 16 bytes padded and 15 packed.
  const std::int64_t padded = (bits + 31) / 32 * 4;
  const std::int64_t packed = (bits + 7) / 8;
  const std::int64_t room = static_cast<std::int64_t>(file.size()) - layout.pixelsAt;
  // Padded rows win whenever they fit. With two such rows, 32 bytes of room mean padded and 30
  // mean packed; 31 also mean packed, and RequireNothingAfter then refuses the byte left over.
  if (padded * layout.height <= room) return padded;
  if (packed * layout.height <= room) return packed;
  CutShort("but its " + std::to_string(layout.height) + " rows of " + std::to_string(layout.width) + " " +
               Kind(layout.bitCount, layout.compression) + " pixels end at byte " +
               std::to_string(layout.pixelsAt + padded * layout.height),
           static_cast<std::int64_t>(file.size()));
}

// The picture row, top first, that stored row `row` shows.
std::int64_t ShownRow(const Layout& layout, std::int64_t row) { return layout.topDown ? row : layout.height - 1 - row; }

// These read the stored rows and return where they end in the file.

std::int64_t ReadIndexedRows(std::span<const std::uint8_t> file, const Layout& layout, ByteArray& indices) {
  const std::int64_t stride = RowStride(file, layout);
  const int bits = layout.bitCount;
  const unsigned mask = (1u << bits) - 1;
  for (std::int64_t row = 0; row < layout.height; ++row) {
    const std::uint8_t* stored = file.data() + layout.pixelsAt + row * stride;
    std::uint8_t* shown = indices.data() + ShownRow(layout, row) * layout.width;
    for (std::int64_t x = 0; x < layout.width; ++x) {
      const std::int64_t bit = x * bits;
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, so it is
      // in byte 1 with shift 8 - 4 - 4 = 0, the low half.
      const int shift = 8 - bits - static_cast<int>(bit % 8);
      shown[x] = static_cast<std::uint8_t>((stored[bit / 8] >> shift) & mask);
    }
  }
  return layout.pixelsAt + layout.height * stride;
}

std::int64_t ReadColourRows(std::span<const std::uint8_t> file, const Layout& layout, std::vector<Rgba>& colours) {
  const std::int64_t stride = RowStride(file, layout);
  // Built once for all rows. For 24 bits the masks are zero and the loop below does not use these
  // channels.
  const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
  for (std::int64_t row = 0; row < layout.height; ++row) {
    const std::int64_t first = layout.pixelsAt + row * stride;
    Rgba* shown = colours.data() + ShownRow(layout, row) * layout.width;
    for (std::int64_t x = 0; x < layout.width; ++x) {
      if (layout.bitCount == 24) {
        const auto at = static_cast<std::size_t>(first + 3 * x);
        shown[x] = {file[at + 2], file[at + 1], file[at], 255};
        continue;
      }
      const std::uint32_t pixel = layout.bitCount == 16 ? U16(file, first + 2 * x) : U32(file, first + 4 * x);
      shown[x] = {red.Of(pixel), green.Of(pixel), blue.Of(pixel), 255};
    }
  }
  return layout.pixelsAt + layout.height * stride;
}

// RLE8 and RLE4: runs and literal groups of indices, with escapes for the end
// of a row, the end of the picture and a jump. Pixels that no run reaches
// keep index 0; runs past a row's end are dropped. The end of the picture
// after the last row counts as part of it.
std::int64_t ReadRleRows(std::span<const std::uint8_t> file, const Layout& layout, ByteArray& indices) {
  const bool four = layout.compression == kRle4;
  const auto length = static_cast<std::int64_t>(file.size());
  std::int64_t at = layout.pixelsAt;
  std::int64_t x = 0;
  std::int64_t row = 0;
  // Writes `count` pixels from column x on; pixel i has index `value(i)`.
  const auto put = [&](std::int64_t count, const auto& value) {
    if (row < layout.height) {
      std::uint8_t* shown = indices.data() + ShownRow(layout, row) * layout.width;
      for (std::int64_t i = 0; i < count && x + i < layout.width; ++i) shown[x + i] = value(i);
    }
    // The column advances by the full count even when pixels were dropped, so an overlong run does
    // not wrap into the next row.
    x += count;
  };
  const auto endsEarly = [&] {
    CutShort("but its " + Kind(layout.bitCount, layout.compression) + " pixels end before the picture does", length);
  };
  while (row < layout.height) {
    if (at + 2 > length) endsEarly();
    const std::uint8_t count = file[static_cast<std::size_t>(at)];
    const std::uint8_t code = file[static_cast<std::size_t>(at + 1)];
    at += 2;
    if (count > 0) {
      // An RLE4 run alternates between the two indices packed in its code byte; an RLE8 run
      // repeats the whole byte.
      put(count, [&](std::int64_t i) {
        return !four ? code : PackedIndex(&code, i % 2);
      });
    } else if (code == 0) {
      x = 0;
      ++row;
    } else if (code == 1) {
      // An early end of the picture is accepted, and rows not reached keep index 0. The position
      // is already past the marker.
      return at;
    } else if (code == 2) {
      if (at + 2 > length) endsEarly();
      // Both distances are unsigned, so a jump goes only forward in stored order. One that passes
      // the last row ends the loop.
      x += file[static_cast<std::size_t>(at)];
      row += file[static_cast<std::size_t>(at + 1)];
      at += 2;
    } else {
      // The code is at least 3 here and counts pixels, not bytes. An RLE4 group of 5 takes 3
      // bytes, and the padding below moves the position on by 4.
      const std::int64_t bytes = four ? (code + 1) / 2 : code;
      if (at + bytes > length) endsEarly();
      const std::uint8_t* literal = file.data() + at;
      put(code, [&](std::int64_t i) {
        return !four ? literal[i] : PackedIndex(literal, i);
      });
      at += bytes + bytes % 2;  // literal groups end on a 16-bit boundary
    }
  }
  // The loop stops at the end of the last row, before any end-of-picture marker. Stepping over it
  // here keeps RequireNothingAfter from counting it as two extra bytes.
  if (at + 2 <= length && file[static_cast<std::size_t>(at)] == 0 && file[static_cast<std::size_t>(at + 1)] == 1) {
    at += 2;
  }
  return at;
}

// Bytes after the pixel data are refused, whatever the layout: the file is
// not what its header says it is.
void RequireNothingAfter(std::span<const std::uint8_t> file, std::int64_t pixelsEnd) {
  const auto length = static_cast<std::int64_t>(file.size());
  if (pixelsEnd >= length) return;
  const std::int64_t extra = length - pixelsEnd;
  throw Refusal("holds " + std::to_string(extra) + (extra == 1 ? " byte" : " bytes") + " after its pixel data (" +
                    std::to_string(length) + " bytes; its header needs " + std::to_string(pixelsEnd) +
                    "). Save it again without them, or as PNG",
                FailureKind::kLength);
}

}  // namespace

DecodedPicture ReadBmp(std::span<const std::uint8_t> file, std::int64_t width, std::int64_t height) {
  const Layout layout = ReadLayout(file, width, height);
  DecodedPicture picture;
  picture.width = width;
  picture.height = height;
  picture.kind = Kind(layout.bitCount, layout.compression);
  // The product cannot overflow, because ReadLayout has limited the size to kMaxPixels.
  const auto pixels = static_cast<std::size_t>(width * height);
  if (layout.bitCount <= 8) {
    picture.indexed = true;
    picture.palette = ReadPalette(file, layout);
    // The zero fill is needed for RLE, where jumps and early ends leave pixels unwritten.
    picture.indices.assign(pixels, 0);
    RequireNothingAfter(file, layout.compression == kRgb ? ReadIndexedRows(file, layout, picture.indices)
                                                         : ReadRleRows(file, layout, picture.indices));
  } else {
    picture.colours.resize(pixels);
    RequireNothingAfter(file, ReadColourRows(file, layout, picture.colours));
  }
  return picture;
}

}  // namespace pluckor
