#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "texture/decoded_picture.h"
#include "texture/image_format.h"
#include "texture/texture_record.h"

namespace pluckor {

// What an import did with a picture that it could not take with its own
// indices and palette as they are.
struct PaletteChange {
  std::string pictureKind;      // how the file stores the picture: "24-bit", "RGB PNG"
  std::vector<int> recoloured;  // entries the edit emptied that took a new colour
  std::vector<int> added;       // entries no pixel used that took a new colour
  int coloursMerged = 0;        // the picture's colours that gave way to others for want of room
  // The file's palette lists the colours in another order than the
  // archive's, so each pixel took the archive's entry of its colour.
  bool fileOrderSetAside = false;
  // Entries that pixels use beyond the end of the file's palette: they kept
  // the archive's colour.
  std::vector<int> keptEntries;

  bool NewColours() const { return !recoloured.empty() || !added.empty() || coloursMerged > 0; }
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
//  - PNG: rows in the same order; alpha is taken from the export's private
//    chunk for every entry whose tRNS value is still what the export wrote,
//    else kept from the record for every entry whose value is still what the
//    record's alpha shows, else scaled back so that FF hex becomes 80 hex.
// The archive's palette order is kept. An indexed picture whose indices all
// lie below the texture's colour count keeps its indices and gives its
// palette as long as its pixels that kept their colour kept their index (an
// index beyond the file's palette keeps the archive's entry). Any other
// picture, a re-ordered palette among them, goes through MapToPalette by
// colour, knowing the record's indices before the edit: the palette bytes
// stay wherever the archive holds the colour.
// A picture of another size throws a FailureError without a file name.
ImportedBody BodyFromPicture(const TextureRecord& record, const DecodedPicture& picture, ImageFormat format);

}  // namespace pluckor
