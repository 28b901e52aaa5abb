#pragma once

#include <functional>
#include <span>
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
// 54 + 4 x Colors, no compression) and a palette that is not the record's in
// another order is taken byte for byte, whatever template
// made it: its pixel bytes unchanged, its palette turned from blue, green,
// red into red, green, blue with alpha 80 hex. Any other file is read as a
// picture (ReadBmp or ReadPng) and goes in through BodyFromPicture.
//
// A file that cannot serve throws a FailureError without a file name, phrased to follow the
// file's name; a missing or unreadable file, or a record that cannot take a
// picture, throws FailureError.
ImportedBody ReadImportFile(const TextureRecord& record, const std::string& fileName, ImageFormat format);

// Writes what ReadImportFile makes of the row's file into `body`, the
// record's bytes after its 64-byte header, and throws what it throws, or
// "changed size" when the body would not be `body`'s length. The export's
// own BMP (by `archivePalette`, the record's palette) goes from the file into
// `body` with no copy between; only any other file asks `recordOf` for the
// record it needs.
void ImportFileInto(const TexturePlacement& texture, const std::string& fileName, ImageFormat format,
                    std::span<const std::uint8_t> archivePalette, const std::function<TextureRecord()>& recordOf,
                    std::span<std::uint8_t> body);

// Whether a BMP file of `length` bytes that begins with `head` (its first
// ExportedBmpHeadBytes at least) is one that ReadImportFile takes byte for
// byte: the export's own layout at the very length the texture needs, with
// the colours of `archivePalette` (the record's palette, red, green, blue,
// alpha) in their order: no two of its entries took colours that other
// entries held. Such a file is known good without reading the rest of it.
bool IsExportedBmp(const ByteArray& head, std::int64_t length, const TexturePlacement& texture,
                   std::span<const std::uint8_t> archivePalette);
// Its header and palette: 54 + 4 x Colors bytes.
std::int64_t ExportedBmpHeadBytes(const TexturePlacement& texture);

}  // namespace pluckor
