#pragma once

#include <cstdint>
#include <span>

#include "texture/decoded_picture.h"

namespace pluckor {

// Reads a BMP file as editors write it: the 12-byte core header or a 40-,
// 52-, 56-, 108- or 124-byte info header; rows bottom-up or top-down, padded
// to four bytes or not; 1-, 4- and 8-bit pixels with their palette,
// uncompressed or RLE; 16-, 24- and 32-bit pixels, with or without bit
// fields. The file's alpha is not read: a BMP's palette entries and pixels
// count as opaque.
//
// The picture has to be `width` x `height`, the texture's size (at most
// 2^32 pixels); any other size is refused before anything is allocated, and
// every field is checked against the file's length before it is used. The
// file has to end where its pixel data does, as its header lays them out;
// bytes after them are refused as a length fault (FailureKind::kLength). A
// file that cannot be read throws a FailureError without a file name.
DecodedPicture ReadBmp(std::span<const std::uint8_t> file, std::int64_t width, std::int64_t height);

}  // namespace pluckor
