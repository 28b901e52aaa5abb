#pragma once

#include <cstdint>

#include "archive/outcome.h"
#include "archive/scan.h"
#include "archive/texture_list.h"
#include "texture/messages.h"

namespace pluckor {

// All Textures visits rows with a 16-bit counter, so it serves this many rows.
constexpr int kMaxExportAllRows = 32766;

// Where a texture record lies and what its row says about it.
struct TexturePlacement {
  std::int64_t offset;
  std::int32_t filesize;
  std::int32_t width;
  std::int32_t height;
  std::int32_t colors;
};

// The exported BMP of one texture, Filesize - 10 bytes: the first 54 bytes of
// `headerTemplate` with the length, pixel offset, width and height written in,
// the palette as blue, green, red, alpha, then the pixel bytes unchanged.
// `colors` must be 256 or 16. A record that does not fit `archive`, or is
// too small for its header and palette, throws FailureError.
ByteArray BuildExportedBmp(const ArchiveBytes& archive, const TexturePlacement& texture,
                           const ByteArray& headerTemplate);

// Writes one BMP file per selected row, then says "Textures extracted!".
Outcome ExportSelected(const TextureList& list, const ArchiveBytes& archive, Messages& messages);

// Asks first, then writes one BMP file per row, selected or not.
Outcome ExportAll(const TextureList& list, const ArchiveBytes& archive, Messages& messages);

}  // namespace pluckor
