/*
 * Drives the PNG reader and writer from both ends: pictures go out through EncodeIndexedPng and
 * come back through ReadPng, while files made directly with libpng go through ReadPng alone. A
 * file from another writer shows that the reader does not merely agree with its own encoder. Other
 * tests damage, inflate or relabel a file and check how it is refused, mostly by the text and kind
 * of the FailureError. ReadPng is told the texture's size in each call, and a file of another size
 * is refused.
 */
#include "texture/png_codec.h"

#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/fixture/hostile_png.h"

namespace pluckor {
namespace {

// A PNG file written by libpng's own simplified writer, not by our code.
ByteArray ForeignPng(std::uint32_t format, int width, int height, const std::vector<std::uint16_t>& samples,
                     const std::vector<std::uint8_t>& colormap = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 4);
  std::vector<std::uint8_t> bytes;
  const void* buffer = samples.data();
  // Without the linear flag libpng takes 8-bit samples, so each value is narrowed to a byte; with
  // it the 16-bit samples are passed as they are. The bytes must live until the second write,
  // because buffer points into them.
  if (!(format & PNG_FORMAT_FLAG_LINEAR)) {
    bytes.assign(samples.begin(), samples.end());
    buffer = bytes.data();
  }
  // The first call has no memory to write to and only reports the size needed; the second fills
  // the file and sets size to the bytes written, to which the file is then trimmed.
  png_alloc_size_t size = 0;
  EXPECT_TRUE(
      png_image_write_to_memory(&image, nullptr, &size, 0, buffer, 0, colormap.empty() ? nullptr : colormap.data()));
  ByteArray file(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, file.data(), &size, 0, buffer, 0,
                                        colormap.empty() ? nullptr : colormap.data()));
  file.resize(size);
  return file;
}

TEST(PngCodec, IndexedPicturesComeBackWithTheirPaletteAlphaAndPrivateChunk) {
  for (const int depth : {4, 8}) {
    SCOPED_TRACE(depth);
    const int width = 5, height = 3;  // odd, so a 4-bit row ends in half a byte
    ByteArray indices;
    for (int k = 0; k < width * height; ++k) indices.push_back(static_cast<std::uint8_t>(k % 16));
    std::vector<Rgba> palette;
    // Entries 0, 1 and 2 get alpha 0, 40 and 80 and the rest 255, so clear, partly clear and
    // opaque entries all make the round trip.
    for (int i = 0; i < 16; ++i) {
      palette.push_back({static_cast<std::uint8_t>(16 * i), 7, static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i < 3 ? 40 * i : 255)});
    }
    // 0xC0 differs from the palette's own alpha in each entry, so a reader that mixed up the two
    // would be caught.
    const ByteArray alpha(16, 0xC0);
    const ByteArray file = EncodeIndexedPng({width, height, depth, indices, palette, alpha});
    const DecodedPicture read = ReadPng(file, width, height);
    ASSERT_TRUE(read.indexed);
    EXPECT_EQ(read.kind, std::to_string(depth) + "-bit indexed PNG");
    EXPECT_EQ(read.indices, indices);
    EXPECT_EQ(read.palette, palette);
    ASSERT_TRUE(read.archiveAlpha.has_value());
    EXPECT_EQ(*read.archiveAlpha, alpha);

    const DecodedPicture plain = ReadPng(EncodeIndexedPng({width, height, depth, indices, palette, {}}), width, height);
    EXPECT_FALSE(plain.archiveAlpha.has_value());
    EXPECT_EQ(plain.palette, palette);
  }
}

TEST(PngCodec, OpaquePalettesWriteNoTransparencyChunk) {
  const std::vector<Rgba> palette(16, Rgba{1, 2, 3, 255});
  const ByteArray file = EncodeIndexedPng({2, 2, 4, ByteArray(4, 1), palette, {}});
  EXPECT_EQ(std::search(file.begin(), file.end(), std::begin("tRNS"), std::end("tRNS") - 1), file.end());
}

struct ForeignCase {
  const char* name;
  std::uint32_t format;
  std::vector<std::uint16_t> samples;  // one pixel
  Rgba expected;
};

TEST(PngCodec, GreyRgbAndRgbaFilesGiveEightBitColours) {
  // Grey is repeated in red, green and blue, and a file without alpha reads as 255. The linear
  // 16-bit case uses only 0 and 65535, the ends of the range, which become 0 and 255 whatever
  // curve lies between.
  const ForeignCase cases[] = {
      {"grey", PNG_FORMAT_GRAY, {90}, {90, 90, 90, 255}},
      {"grey and alpha", PNG_FORMAT_GA, {90, 30}, {90, 90, 90, 30}},
      {"RGB", PNG_FORMAT_RGB, {10, 20, 30}, {10, 20, 30, 255}},
      {"RGBA", PNG_FORMAT_RGBA, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"16-bit RGBA", PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_LINEAR, {65535, 0, 65535, 65535}, {255, 0, 255, 255}},
  };
  for (const ForeignCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint16_t> samples;
    for (int k = 0; k < 6; ++k) samples.insert(samples.end(), c.samples.begin(), c.samples.end());
    const DecodedPicture read = ReadPng(ForeignPng(c.format, 3, 2, samples), 3, 2);
    ASSERT_FALSE(read.indexed);
    ASSERT_EQ(read.colours.size(), 6u);
    for (const Rgba& colour : read.colours) EXPECT_EQ(colour, c.expected);
  }
}

TEST(PngCodec, ForeignPaletteFilesKeepTheirIndicesAndTransparency) {
  const std::vector<std::uint8_t> colormap = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0};
  const ByteArray file = ForeignPng(PNG_FORMAT_RGBA_COLORMAP, 3, 1, {0, 1, 2}, colormap);
  const DecodedPicture read = ReadPng(file, 3, 1);
  ASSERT_TRUE(read.indexed);
  ASSERT_EQ(read.palette.size(), 3u);
  for (std::size_t x = 0; x < 3; ++x) {
    const Rgba& colour = read.palette[read.indices[x]];
    EXPECT_EQ(colour.alpha, colormap[4 * x + 3]) << x;
    // A fully clear entry's colour cannot be seen, so for the third one only alpha is compared.
    if (colour.alpha != 0) {
      EXPECT_EQ(colour.red, colormap[4 * x]) << x;
    }
  }
}

// An interlaced 8-bit palette file, which only libpng's full writer makes.
ByteArray InterlacedPng(int width, int height, const ByteArray& indices) {
  // libpng hands its output to Append piece by piece, and png_get_io_ptr gives back the file
  // passed to png_set_write_fn. Flush has nothing to do, as the bytes are already in memory.
  struct Out {
    static void Append(png_structp png, png_bytep data, png_size_t length) {
      auto* out = static_cast<ByteArray*>(png_get_io_ptr(png));
      out->insert(out->end(), data, data + length);
    }
    static void Flush(png_structp) {}
  };
  ByteArray file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &file, Out::Append, Out::Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(16);
  for (int i = 0; i < 16; ++i) palette[static_cast<std::size_t>(i)] = {static_cast<png_byte>(i), 0, 0};
  png_set_PLTE(png, info, palette.data(), 16);
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  // png_write_image goes over the picture once for each of the seven Adam7 passes, so it needs
  // pointers to all the rows at once.
  for (int y = 0; y < height; ++y) rows.push_back(const_cast<png_bytep>(indices.data()) + y * width);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

TEST(PngCodec, InterlacedFilesAreReadToTheirLastRow) {
  // Small sizes leave some of the seven passes empty. Counting from 0, 1 x 1 has a pixel in the
  // first pass alone, 5 x 3 has none in the third, which starts at row 4, and 3 x 9 has none in
  // the second, which starts at column 4. 16 x 16 fills them all.
  for (const auto& [width, height] : {std::pair{1, 1}, {5, 3}, {3, 9}, {16, 16}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    ByteArray indices;
    for (int k = 0; k < width * height; ++k) indices.push_back(static_cast<std::uint8_t>((7 * k + 3) % 16));
    EXPECT_EQ(ReadPng(InterlacedPng(width, height, indices), width, height).indices, indices);
  }
}

// An exported file holds the private chunk before the image data; an empty
// one (no data at all) is read as no chunk.
TEST(PngCodec, AnEmptyPrivateChunkIsIgnored) {
  const std::vector<Rgba> palette(16, Rgba{1, 2, 3, 255});
  const ByteArray file =
      fixture::WithChunkAfterHeader(EncodeIndexedPng({2, 2, 4, ByteArray(4, 1), palette, {}}), kArchiveAlphaChunk, {});
  const DecodedPicture read = ReadPng(file, 2, 2);
  EXPECT_EQ(read.indices, ByteArray(4, 1));
  EXPECT_FALSE(read.archiveAlpha.has_value());
}

// A zlib stream that goes on far past the picture's rows is never inflated
// beyond them: within the allowance for compressed data it reads as its
// picture, beyond it it is refused before any inflating.
TEST(PngCodec, ZlibBombsAreDecidedWithoutInflatingThem) {
  ByteArray indices;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) indices.push_back(static_cast<std::uint8_t>((x + y) % 16));
  }
  // The allowance for 16 x 16 is 1065984 bytes, about 1041 KiB. At about 1 KiB a MiB, 900 stays
  // under it and 1100 goes over, so these two cases close in on the limit from both sides.
  const struct {
    std::int64_t extraMiB;  // inflated beyond the rows, at about 1 KiB of IDAT data a MiB
    bool refused;
  } cases[] = {{0, false}, {900, false}, {1100, true}, {15 * 1024, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extraMiB);
    const ByteArray file = fixture::InflatingPng(16, 16, c.extraMiB);
    if (!c.refused) {
      EXPECT_EQ(ReadPng(file, 16, 16).indices, indices);
      continue;
    }
    try {
      ReadPng(file, 16, 16);
      ADD_FAILURE() << "read without complaint";
    } catch (const FailureError& refused) {
      // 16 rows of a filter byte and 16 indices: 1 MiB + 64 x 272 bytes.
      EXPECT_NE(std::string(refused.what()).find(" bytes of compressed pixels, far more than a 16 × 16 picture can "
                                                 "need (at most 1065984): save it again"),
                std::string::npos)
          << refused.what();
      EXPECT_EQ(refused.failure().kind, FailureKind::kOther);
    }
  }
}

TEST(PngCodec, RefusesDamagedFilesWithAReason) {
  const std::vector<Rgba> palette(16, Rgba{1, 2, 3, 255});
  const ByteArray good = EncodeIndexedPng({6, 4, 8, ByteArray(24, 1), palette, {}});
  // Width and height are at bytes 16 and 20, after the 8-byte signature and the chunk's length and
  // type; swapping them keeps the pixel count at 24. The closing IEND chunk takes 12 bytes and the
  // checksum before it 4, so cutting 20 bytes reaches into the chunk before, and flipping the byte
  // 20 from the end hits that chunk's data. Only the cut that leaves the header whole counts as a
  // length failure.
  const struct {
    const char* name;
    std::function<void(ByteArray&)> spoil;
    const char* reason;
    bool lengthOnly;
  } cases[] = {
      {"not a PNG", [](ByteArray& f) { f[1] = 'X'; }, "is not a PNG file", false},
      {"rotated", [](ByteArray& f) { png_save_uint_32(&f[16], 4), png_save_uint_32(&f[20], 6); },
       "is 4 × 6, but the texture is 6 × 4", false},
      {"cut short", [](ByteArray& f) { f.erase(f.end() - 20, f.end()); }, "the file ends early", true},
      {"cut in the header", [](ByteArray& f) { f.resize(20); }, "header chunk is missing or cut short", false},
      {"pixels damaged", [](ByteArray& f) { f[f.size() - 20] ^= 0xFF; }, "is not a PNG file that can be read", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils a fresh copy, so damage does not add up from one to the next.
    ByteArray file = good;
    c.spoil(file);
    try {
      ReadPng(file, 6, 4);
      ADD_FAILURE() << "read without complaint";
    } catch (const FailureError& refused) {
      EXPECT_NE(std::string(refused.what()).find(c.reason), std::string::npos) << refused.what();
      EXPECT_EQ((refused.failure().kind == FailureKind::kLength), c.lengthOnly) << refused.what();
    }
  }
}

TEST(PngCodec, HugeClaimedSizesAreRefusedBeforeAllocating) {
  ByteArray file = EncodeIndexedPng({6, 4, 8, ByteArray(24, 1), std::vector<Rgba>(16), {}});
  // 70000 x 70000 is 4.9 billion pixels, more than 32 bits can count.
  png_save_uint_32(&file[16], 70000);
  png_save_uint_32(&file[20], 70000);
  // Asking for the claimed size as well means that a mismatch cannot be the reason for this
  // refusal.
  EXPECT_THROW(ReadPng(file, 70000, 70000), FailureError);
  EXPECT_THROW(ReadPng(file, 6, 4), FailureError);
}

}  // namespace
}  // namespace pluckor
