// Paints any bytes as a texture record, in the pane and as the gallery's
// thumbnail. Each must paint or refuse the record with a failure; neither
// may read outside the record.

#include <cstddef>
#include <cstdint>

#include "archive/failure.h"
#include "texture/preview_pixels.h"
#include "texture/thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The window's pane, kept between runs as the window keeps its image.
  static pluckor::PixelSurface pane(441, 393, 0xFFFFFF);
  const pluckor::ByteArray record(data, data + size);
  try {
    pluckor::DrawTexturePreview(pluckor::TextureRecord::FromBytes(record, {}), pane);
  } catch (const pluckor::FailureError&) {
  }
  try {
    pluckor::MakeThumbnail(pluckor::TextureRecord::FromBytes(record, {}), 64, 4);
  } catch (const pluckor::FailureError&) {
  }
  return 0;
}
