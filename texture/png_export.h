#pragma once

#include <cstdint>
#include <span>

#include "archive/byte_array.h"
#include "texture/decoded_picture.h"
#include "texture/texture_record.h"

namespace pluckor {

// The exported PNG of one texture: upright (the archive's row 0 at the top,
// as the preview shows it), 8-bit for 256 colours and 4-bit for 16, PLTE in
// the archive's palette order and tRNS scaled so that alpha 80 hex shows as
// opaque. When some entry is opaque, whose byte tRNS cannot tell (80 hex
// and above all show FF hex), the private chunk keeps all of them, so that an
// untouched file imports byte for byte over any record. Throws FailureError for a record
// that cannot be drawn as a picture.
ByteArray BuildExportedPng(const TextureRecord& record);

// The picture that the exported PNG of the record shows, as ReadPng gives
// it back from that file, made without encoding or decoding one.
DecodedPicture ExportedPngPicture(const TextureRecord& record);

// Whether the PNG file `file` shows the record as its export would: the same
// indices, the same palette and alpha in PLTE and tRNS, and the private chunk
// exactly when the export writes it, with the same bytes. How the file is
// compressed, its bit depth and any other chunks do not count: importing
// such a file gives back the record as it is. A file that cannot be read
// does not show it.
bool PngShowsRecord(std::span<const std::uint8_t> file, const TextureRecord& record);

}  // namespace pluckor
