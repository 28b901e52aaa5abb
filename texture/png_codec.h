#pragma once

#include <cstdint>
#include <span>

#include "archive/byte_array.h"
#include "texture/decoded_picture.h"

// PNG files through libpng.
namespace pluckor {

// The private chunk in which an exported PNG keeps the archive's own alpha
// bytes, one per palette entry. Ancillary, private and unsafe to copy, so an
// editor that changes the picture drops it.
inline constexpr char kArchiveAlphaChunk[] = "tpAL";

// An indexed picture to write: `bitDepth` 4 or 8, one index per pixel, rows
// top first. The palette's alpha goes into tRNS, without the opaque entries
// at its end (none at all when every entry is opaque); `archiveAlpha`, when
// not empty, goes into the private chunk.
struct IndexedPng {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bitDepth = 8;
  std::span<const std::uint8_t> indices;
  std::span<const Rgba> palette;
  std::span<const std::uint8_t> archiveAlpha;
};

ByteArray EncodeIndexedPng(const IndexedPng& picture);

// Reads any PNG file that libpng reads. Palette files of any bit depth give
// their indices and palette, with the alpha of tRNS (255 for entries it does
// not hold) and the private chunk's bytes when there are as many as palette
// entries and the chunk comes before the image data; grey, RGB and RGBA files
// give eight-bit RGBA colours. The picture has to be `width` x `height`; any
// other size is refused before the pixels are read. So is image data of more
// than 1 MiB plus 64 times the bytes the picture inflates to. Reading stops
// at the picture's last row: nothing after it is inflated or read. A file
// that cannot be read throws a FailureError without a file name.
DecodedPicture ReadPng(std::span<const std::uint8_t> file, std::int64_t width, std::int64_t height);

}  // namespace pluckor
