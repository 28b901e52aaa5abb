#include "texture/png_export.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "archive/failure.h"
#include "texture/imported_body.h"
#include "texture/packed_pixels.h"
#include "texture/palette_entries.h"
#include "texture/png_codec.h"
#include "texture/shown_alpha.h"

namespace pluckor {

namespace {

// What the exported PNG of a record holds, before libpng encodes it.
struct ExportedPicture {
  int bitDepth = 8;
  ByteArray indices;          // one per pixel, rows top first
  std::vector<Rgba> palette;  // PLTE, with the alpha of tRNS
  ByteArray archiveAlpha;     // the private chunk's bytes; empty when tRNS tells them all
};

ExportedPicture PictureOf(const TextureRecord& record) {
  RequirePictureLayout(record);
  const TexturePlacement& texture = record.placement();
  const std::span<const std::uint8_t> pixels = record.BodyPixels();
  const std::span<const std::uint8_t> palette = record.BodyPalette();
  const std::int64_t rowBytes = TextureRecord::RowBytes(texture.width, texture.colors);

  ExportedPicture picture;
  picture.bitDepth = texture.colors == 16 ? 4 : 8;
  picture.indices.resize(static_cast<std::size_t>(std::int64_t{texture.width} * texture.height));
  for (std::int64_t y = 0; y < texture.height; ++y) {
    const std::uint8_t* row = pixels.data() + y * rowBytes;
    std::uint8_t* out = picture.indices.data() + y * texture.width;
    for (std::int64_t x = 0; x < texture.width; ++x) {
      if (texture.colors == 256) {
        out[x] = row[x];
      } else if (x / 2 < rowBytes) {  // an odd width may hold one column fewer than it says
        out[x] = PackedIndex(row, x);
      }
    }
  }

  picture.palette = ShownPalette(palette, ImageFormat::kPng);
  picture.archiveAlpha.resize(picture.palette.size());
  bool alphaLost = false;
  for (std::size_t i = 0; i < picture.palette.size(); ++i) {
    picture.archiveAlpha[i] = palette[4 * i + 3];
    alphaLost = alphaLost || ArchiveAlpha(picture.palette[i].alpha) != picture.archiveAlpha[i];
  }
  if (!alphaLost) picture.archiveAlpha.clear();
  return picture;
}

}  // namespace

ByteArray BuildExportedPng(const TextureRecord& record) {
  const ExportedPicture picture = PictureOf(record);
  const TexturePlacement& texture = record.placement();
  try {
    return EncodeIndexedPng(
        {texture.width, texture.height, picture.bitDepth, picture.indices, picture.palette, picture.archiveAlpha});
  } catch (const FailureError& error) {
    record.Fail(error.failure().reason);
  }
}

DecodedPicture ExportedPngPicture(const TextureRecord& record) {
  ExportedPicture exported = PictureOf(record);
  const TexturePlacement& texture = record.placement();
  DecodedPicture picture;
  picture.width = texture.width;
  picture.height = texture.height;
  picture.kind = std::to_string(exported.bitDepth) + "-bit indexed PNG";
  picture.indexed = true;
  picture.indices = std::move(exported.indices);
  picture.palette = std::move(exported.palette);
  if (!exported.archiveAlpha.empty()) picture.archiveAlpha = std::move(exported.archiveAlpha);
  return picture;
}

bool PngShowsRecord(std::span<const std::uint8_t> file, const TextureRecord& record) {
  const DecodedPicture expected = ExportedPngPicture(record);
  DecodedPicture decoded;
  try {
    decoded = ReadPng(file, expected.width, expected.height);
  } catch (const FailureError&) {
    return false;
  }
  return decoded.indexed && decoded.palette == expected.palette && decoded.indices == expected.indices &&
         decoded.archiveAlpha == expected.archiveAlpha;
}

}  // namespace pluckor
