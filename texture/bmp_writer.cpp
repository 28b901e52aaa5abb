/*
 * Assembles an exported BMP in memory from a texture record and a header template. The header, the
 * reordered palette and the pixels are appended in file order, and then the fields that depend on
 * the texture are written into the header.
 */
#include "texture/bmp_writer.h"

#include "texture/bmp_header.h"
#include "texture/palette_entries.h"

namespace pluckor {

ByteArray BuildExportedBmp(const TextureRecord& record, const ByteArray& headerTemplate) {
  const TexturePlacement& texture = record.placement();
  const std::span<const std::uint8_t> palette = record.BodyPalette();
  const std::span<const std::uint8_t> pixels = record.BodyPixels();
  ByteArray bmp(headerTemplate.begin(), headerTemplate.begin() + kBmpHeaderSize);
  bmp.reserve(static_cast<std::size_t>(texture.filesize - 10));
  const ByteArray bgra = SwapRedAndBlue(palette);
  bmp.insert(bmp.end(), bgra.begin(), bgra.end());
  bmp.insert(bmp.end(), pixels.begin(), pixels.end());

  PutLE(&bmp[2], static_cast<std::uint32_t>(texture.filesize - 10), 4);
  // The pixels follow the palette directly, so 256 colours give 54 + 1024 = 1078.
  PutLE(&bmp[10], static_cast<std::uint32_t>(kBmpHeaderSize + static_cast<std::int64_t>(palette.size())), 4);
  PutLE(&bmp[18], static_cast<std::uint32_t>(texture.width), 4);
  PutLE(&bmp[22], static_cast<std::uint32_t>(texture.height), 4);
  return bmp;
}

}  // namespace pluckor
