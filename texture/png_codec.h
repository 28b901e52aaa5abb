#pragma once

#include <cstddef>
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

// The bytes of one row of `width` pixels of `bitDepth` bits, as PNG packs
// them: the leftmost pixel in the highest bits, the last byte filled out.
constexpr std::size_t PackedRowBytes(std::int64_t width, int bitDepth) {
  return static_cast<std::size_t>((width * bitDepth + 7) / 8);
}

// The same picture with its rows already packed as PNG packs them, each
// `stride` bytes after the one before. A row's bytes past its last pixel,
// and those that a stride shorter than PNG's row lacks, are written as zero.
struct PackedPng {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bitDepth = 8;
  std::span<const std::uint8_t> rows;
  std::int64_t stride = 0;
  std::span<const Rgba> palette;
  std::span<const std::uint8_t> archiveAlpha;
};

ByteArray EncodePackedPng(const PackedPng& picture);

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

// Whether `file` claims to be an indexed PNG of `bitDepth` bits per pixel
// without interlacing, which ReadPackedRows reads.
bool IsPackedPng(std::span<const std::uint8_t> file, int bitDepth);

// Takes an indexed PNG file's palette, then each of its rows, top first,
// packed as the file holds them (PackedRowBytes of them, the bits past the
// last pixel as the file has them). Answering false stops the reading.
class PackedRowSink {
 public:
  // A picture without pixels: the file's palette and private chunk, as
  // ReadPng gives them.
  virtual bool Palette(const DecodedPicture& palette) = 0;
  virtual bool Row(std::int64_t y, const std::uint8_t* row) = 0;

 protected:
  ~PackedRowSink() = default;
};

// Reads an indexed PNG file without interlacing as ReadPng does, with the
// same checks and refusals, but hands its palette and rows to `sink` instead
// of keeping the picture. True when every row went to the sink and the file
// passed its checks up to the last one, false when the sink stopped it.
bool ReadPackedRows(std::span<const std::uint8_t> file, std::int64_t width, std::int64_t height, PackedRowSink& sink);

}  // namespace pluckor
