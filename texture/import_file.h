#pragma once

#include <string>

#include "texture/image_format.h"
#include "texture/imported_body.h"
#include "texture/texture_record.h"

namespace pluckor {

// Reads the file `fileName` of one row and works out what importing it
// writes over the record; nothing is written here.
//
// A BMP file of exactly Filesize - 10 bytes with an ordinary bottom-up
// header of the row's width and height (signature "BM", pixels at
// 54 + 4 x Colors, no compression) is taken byte for byte, whatever template
// made it: its pixel bytes unchanged, its palette turned from blue, green,
// red into red, green, blue with alpha 80 hex. Any other file is read as a
// picture (ReadBmp or ReadPng) and goes in through BodyFromPicture.
//
// A file that cannot serve throws a FailureError without a file name, phrased to follow the
// file's name; a missing or unreadable file, or a record that cannot take a
// picture, throws FailureError.
ImportedBody ReadImportFile(const TextureRecord& record, const std::string& fileName, ImageFormat format);

// Whether a BMP file of `length` bytes that begins with `header` (its first
// 54 bytes at least) is one that ReadImportFile takes byte for byte: the
// export's own layout at the very length the texture needs. Such a file is
// known good without reading the rest of it.
bool IsExportedBmp(const ByteArray& header, std::int64_t length, const TexturePlacement& texture);

}  // namespace pluckor
