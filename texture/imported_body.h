#pragma once

#include <optional>
#include <string>

#include "archive/byte_array.h"
#include "texture/decoded_picture.h"
#include "texture/image_format.h"
#include "texture/texture_record.h"

namespace pluckor {

// How an import changed a texture's palette for colours that the picture
// holds and the palette did not.
struct PaletteChange {
  std::string pictureKind;  // how the file stores the picture: "24-bit", "RGB PNG"
  int entriesChanged = 0;   // palette entries that took another colour
  int coloursMerged = 0;    // the picture's colours that gave way to others for want of room
};

// What an import writes over one record: everything after its 64-byte
// header, the pixel bytes and then the palette (red, green, blue, alpha).
struct ImportedBody {
  ByteArray bytes;
  std::optional<PaletteChange> paletteChange;
};

// Checks that a record can take a picture in place of its pixels: 16 or 256
// colours, and pixel bytes for every row of its Width x Length. Throws
// FailureError naming the row.
void RequirePictureLayout(const TextureRecord& record);

// The record's body with `picture` in it, as the round trip of `format`
// maps it:
//  - BMP: the archive's row y is the picture's row H - 1 - y, and every
//    palette entry written gets the alpha 80 hex;
//  - PNG: rows in the same order; alpha is scaled back so that FF hex
//    becomes 80 hex, or taken from the export's private chunk for every
//    entry whose tRNS value is still what the export wrote.
// An indexed picture whose indices all lie below the texture's colour count
// keeps its indices and gives its palette; palette entries that it does not
// hold keep the archive's bytes. Other pictures go through MapToPalette.
// A picture of another size throws a FailureError without a file name.
ImportedBody BodyFromPicture(const TextureRecord& record, const DecodedPicture& picture, ImageFormat format);

}  // namespace pluckor
