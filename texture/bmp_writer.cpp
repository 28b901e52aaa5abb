#include "texture/bmp_writer.h"

#include "texture/bmp_header.h"

namespace pluckor {
namespace {

void PutU32(ByteArray& bytes, std::size_t at, std::int64_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace

ByteArray BuildExportedBmp(const TextureRecord& record, const ByteArray& headerTemplate) {
  const TexturePlacement& texture = record.placement();
  const std::span<const std::uint8_t> palette = record.BodyPalette();
  const std::span<const std::uint8_t> pixels = record.BodyPixels();
  ByteArray bmp(headerTemplate.begin(), headerTemplate.begin() + kBmpHeaderSize);
  bmp.reserve(static_cast<std::size_t>(texture.filesize - 10));
  for (std::size_t entry = 0; entry < palette.size(); entry += 4) {
    bmp.insert(bmp.end(), {palette[entry + 2], palette[entry + 1], palette[entry], palette[entry + 3]});
  }
  bmp.insert(bmp.end(), pixels.begin(), pixels.end());

  PutU32(bmp, 2, texture.filesize - 10);
  PutU32(bmp, 10, kBmpHeaderSize + static_cast<std::int64_t>(palette.size()));
  PutU32(bmp, 18, texture.width);
  PutU32(bmp, 22, texture.height);
  return bmp;
}

}  // namespace pluckor
