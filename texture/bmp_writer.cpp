/*
 * Turns a texture record into the bytes of a BMP file and checks whether given bytes already are
 * that file. Building and comparing share one header routine and one size sum, so they agree on
 * the layout: header, palette with red and blue swapped, then pixels. Comparing needs no
 * allocation for the whole file.
 */
#include "texture/bmp_writer.h"

#include <algorithm>
#include <array>

#include "texture/bmp_header.h"
#include "texture/palette_entries.h"

namespace pluckor {
namespace {

using BmpHeader = std::array<std::uint8_t, kBmpHeaderSize>;

// The template's first 54 bytes with the length, pixel offset, width and
// height of the record's file written in.
BmpHeader HeaderOf(const TextureRecord& record, const ByteArray& headerTemplate, std::size_t paletteBytes) {
  const TexturePlacement& texture = record.placement();
  BmpHeader header;
  // Needs a template of at least 54 bytes, as the copy does not check its length.
  std::copy_n(headerTemplate.begin(), kBmpHeaderSize, header.begin());
  // The 64-byte record header gives way to a 54-byte one, hence minus 10: with 1024 palette and
  // 4096 pixel bytes, 5184 becomes 5174.
  PutLE(&header[2], static_cast<std::uint32_t>(texture.filesize - 10), 4);
  // Pixels start right after the palette, so 1024 palette bytes give 1078.
  PutLE(&header[10], static_cast<std::uint32_t>(kBmpHeaderSize + static_cast<std::int64_t>(paletteBytes)), 4);
  PutLE(&header[18], static_cast<std::uint32_t>(texture.width), 4);
  PutLE(&header[22], static_cast<std::uint32_t>(texture.height), 4);
  return header;
}

}  // namespace

std::int64_t ExportedBmpSize(const TextureRecord& record) {
  return kBmpHeaderSize + static_cast<std::int64_t>(record.BodyPalette().size() + record.BodyPixels().size());
}

ByteArray BuildExportedBmp(const TextureRecord& record, const ByteArray& headerTemplate) {
  const std::span<const std::uint8_t> palette = record.BodyPalette();
  const std::span<const std::uint8_t> pixels = record.BodyPixels();
  const BmpHeader header = HeaderOf(record, headerTemplate, palette.size());
  ByteArray bmp(static_cast<std::size_t>(ExportedBmpSize(record)));
  std::copy(header.begin(), header.end(), bmp.begin());
  SwapRedAndBlueInto(palette, bmp.data() + header.size());
  std::copy(pixels.begin(), pixels.end(), bmp.begin() + static_cast<std::ptrdiff_t>(header.size() + palette.size()));
  return bmp;
}

bool BmpShowsRecord(std::span<const std::uint8_t> file, const TextureRecord& record, const ByteArray& headerTemplate) {
  const std::span<const std::uint8_t> palette = record.BodyPalette();
  const std::span<const std::uint8_t> pixels = record.BodyPixels();
  // Must come first: equal lengths keep the subspan and the pixel comparison below inside the
  // file.
  if (static_cast<std::int64_t>(file.size()) != ExportedBmpSize(record)) return false;
  const BmpHeader header = HeaderOf(record, headerTemplate, palette.size());
  std::array<std::uint8_t, 4 * 256> swapped;
  // Guards the fixed buffer before the swap writes into it.
  if (palette.size() > swapped.size()) return false;  // no template serves such a record
  SwapRedAndBlueInto(palette, swapped.data());
  const std::span<const std::uint8_t> filePalette = file.subspan(header.size(), palette.size());
  return std::equal(header.begin(), header.end(), file.begin()) &&
         std::equal(filePalette.begin(), filePalette.end(), swapped.begin()) &&
         std::equal(pixels.begin(), pixels.end(), file.begin() + static_cast<std::ptrdiff_t>(header.size() + palette.size()));
}

}  // namespace pluckor
