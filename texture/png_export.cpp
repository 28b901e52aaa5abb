/*
 * Unpacks a record's pixels to one palette index per byte, scales the palette's alpha for PNG, and
 * hands both to the encoder. The loops index the pixels without bounds checks of their own, so the
 * layout check has to run first.
 */
#include "texture/png_export.h"

#include <vector>

#include "archive/failure.h"
#include "texture/imported_body.h"
#include "texture/packed_pixels.h"
#include "texture/palette_entries.h"
#include "texture/png_codec.h"
#include "texture/shown_alpha.h"

namespace pluckor {

ByteArray BuildExportedPng(const TextureRecord& record) {
  RequirePictureLayout(record);
  const TexturePlacement& texture = record.placement();
  const std::span<const std::uint8_t> pixels = record.BodyPixels();
  const std::span<const std::uint8_t> palette = record.BodyPalette();
  const std::int64_t rowBytes = TextureRecord::RowBytes(texture.width, texture.colors);

  ByteArray indices(static_cast<std::size_t>(std::int64_t{texture.width} * texture.height));
  for (std::int64_t y = 0; y < texture.height; ++y) {
    const std::uint8_t* row = pixels.data() + y * rowBytes;
    std::uint8_t* out = indices.data() + y * texture.width;
    for (std::int64_t x = 0; x < texture.width; ++x) {
      // With 16 colours a row holds rowBytes * 2 columns: width 5 rounds to 2 bytes, so column 4
      // is skipped rather than read from the next row.
      if (texture.colors == 256) {
        out[x] = row[x];
      } else if (x / 2 < rowBytes) {  // an odd width may hold one column fewer than it says
        out[x] = PackedIndex(row, x);
      }
    }
  }

  const std::vector<Rgba> shown = ShownPalette(palette, ImageFormat::kPng);
  ByteArray archiveAlpha(shown.size());
  bool alphaLost = false;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    archiveAlpha[i] = palette[4 * i + 3];
    // A shown alpha of 255 converts back to 0x80, so an archive byte 0x81 shown as 255 counts as
    // lost.
    alphaLost = alphaLost || ArchiveAlpha(shown[i].alpha) != archiveAlpha[i];
  }
  if (!alphaLost) archiveAlpha.clear();

  try {
    return EncodeIndexedPng(
        {texture.width, texture.height, texture.colors == 16 ? 4 : 8, indices, shown, archiveAlpha});
  } catch (const FailureError& error) {
    // Fail throws again with the archive name, offset and row added.
    record.Fail(error.failure().reason);
  }
}

}  // namespace pluckor
