#pragma once

#include <cstdint>
#include <span>

#include "archive/byte_array.h"
#include "texture/texture_record.h"

namespace pluckor {

// The exported BMP of one texture, Filesize - 10 bytes: the first 54 bytes of
// `headerTemplate` with the length, pixel offset, width and height written in,
// the palette as blue, green, red, alpha, then the pixel bytes unchanged.
// The row's Colors must be 256 or 16. A record too small for its header and
// palette throws FailureError.
ByteArray BuildExportedBmp(const TextureRecord& record, const ByteArray& headerTemplate);

// The length of that file.
std::int64_t ExportedBmpSize(const TextureRecord& record);

// Whether `file` holds exactly the bytes of that file, compared piece by
// piece with the record's without making the file.
bool BmpShowsRecord(std::span<const std::uint8_t> file, const TextureRecord& record, const ByteArray& headerTemplate);

}  // namespace pluckor
