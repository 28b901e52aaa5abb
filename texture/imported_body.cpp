/*
 * Puts a decoded picture into a copy of a record's body. BodyFromPicture checks the record and the
 * picture's size, has Resolve settle an index for each pixel and the new palette, then writes the
 * indices row by row and after them the palette entries marked as written. Resolve keeps an
 * indexed picture's own indices when the texture has an entry for each, and otherwise turns the
 * picture into colours for MapToPalette. Bytes that neither step overwrites stay the record's own.
 */
#include "texture/imported_body.h"

#include <algorithm>

#include "texture/bmp_header.h"
#include "texture/colour_mapping.h"
#include "texture/packed_pixels.h"
#include "texture/palette_entries.h"
#include "texture/shown_alpha.h"

namespace pluckor {
namespace {

// A texture's palette, and which of its entries the import writes.
struct NewPalette {
  std::vector<Rgba> entries;  // as a picture shows them
  // One flag per entry; an entry left false keeps its four archive bytes in the body.
  std::vector<bool> written;
  std::optional<PaletteChange> change;  // how the mapping changed the palette
  bool fromPicture = false;             // the picture's own indices and palette entries
};

// The colour of every pixel of an indexed picture.
std::vector<Rgba> Colours(const DecodedPicture& picture) {
  std::vector<Rgba> colours(picture.indices.size());
  for (std::size_t k = 0; k < colours.size(); ++k) {
    const std::uint8_t index = picture.indices[k];
    // Resolve comes here only when some index is too high for the texture. The file's palette may
    // be shorter still, and the lookup below would then read past its end.
    if (index >= picture.palette.size()) {
      throw Refusal("uses colour " + std::to_string(index) + ", which its palette of " +
                    std::to_string(picture.palette.size()) + " colours does not hold");
    }
    colours[k] = picture.palette[index];
  }
  return colours;
}

NewPalette Resolve(const DecodedPicture& picture, std::vector<Rgba> current, ImageFormat format, ByteArray& indices) {
  // Taken before `current` is moved into the result below.
  const std::size_t colors = current.size();
  const bool fits = picture.indexed && std::all_of(picture.indices.begin(), picture.indices.end(),
                                                   [&](std::uint8_t index) { return index < colors; });
  NewPalette palette{std::move(current), std::vector<bool>(colors, false), {}, fits};
  if (fits) {
    indices = picture.indices;
    // A shorter file palette leaves the later entries unwritten, and a longer one is cut: 16 file
    // colours in a 256-colour texture write entries 0 to 15 and leave the other 240 alone.
    for (std::size_t i = 0; i < std::min(colors, picture.palette.size()); ++i) {
      palette.entries[i] = picture.palette[i];
      palette.written[i] = true;
    }
    return palette;
  }
  std::vector<Rgba> colours = picture.indexed ? Colours(picture) : picture.colours;
  if (format == ImageFormat::kBmp) {
    // ShownPalette gives BMP entries alpha 255, so another alpha here would keep a colour from
    // matching the entry that holds it.
    for (Rgba& colour : colours) colour.alpha = 255;
  }
  ColourMapping mapping = MapToPalette(colours, picture.width, picture.height, std::move(palette.entries));
  indices = std::move(mapping.indices);
  palette.entries = std::move(mapping.palette);
  // Has to be counted before `mapping.changed` is moved into `written` below.
  const auto changed = static_cast<int>(std::count(mapping.changed.begin(), mapping.changed.end(), true));
  if (changed > 0 || mapping.coloursMerged > 0) palette.change = {picture.kind, changed, mapping.coloursMerged};
  // The BMP round trip writes the whole palette; PNG only what changed.
  palette.written = format == ImageFormat::kBmp ? std::vector<bool>(colors, true) : std::move(mapping.changed);
  return palette;
}

// The archive alpha of a written PNG palette entry: the export's own byte
// while the file's entry still shows it, else the scaled-back value.
std::uint8_t PngArchiveAlpha(const DecodedPicture& picture, const NewPalette& palette, std::size_t entry,
                             std::uint8_t shown) {
  // The private bytes are numbered like the file's palette, which lines up with the texture's only
  // when `fromPicture` is set. An alpha that was edited no longer equals the scaled byte, so it
  // goes through ArchiveAlpha instead.
  if (palette.fromPicture && picture.archiveAlpha && entry < picture.archiveAlpha->size() &&
      ShownAlpha((*picture.archiveAlpha)[entry]) == shown) {
    return (*picture.archiveAlpha)[entry];
  }
  return ArchiveAlpha(shown);
}

}  // namespace

void RequirePictureLayout(const TextureRecord& record) {
  const TexturePlacement& texture = record.placement();
  if (texture.colors != 256 && texture.colors != 16) {
    record.Fail("only textures of 256 or 16 colours can be imported from a picture; this one has " +
                std::to_string(texture.colors));
  }
  if (texture.width <= 0 || texture.height <= 0) {
    record.Fail("a texture of " + std::to_string(texture.width) + " × " + std::to_string(texture.height) +
                " pixels cannot take a picture");
  }
  // Spare pixel bytes are accepted; BodyFromPicture leaves those beyond the needed ones as they
  // were.
  const std::int64_t needed = TextureRecord::RowBytes(texture.width, texture.colors) * texture.height;
  const auto held = static_cast<std::int64_t>(record.BodyPixels().size());
  if (needed > held) {
    record.Fail("the record holds " + std::to_string(held) + " pixel bytes, but a " + std::to_string(texture.width) +
                " × " + std::to_string(texture.height) + " picture needs " + std::to_string(needed));
  }
}

ImportedBody BodyFromPicture(const TextureRecord& record, const DecodedPicture& picture, ImageFormat format) {
  RequirePictureLayout(record);
  const TexturePlacement& texture = record.placement();
  // The loops below take their bounds from the texture but read the picture's indices, so a
  // smaller picture would be read past its end.
  if (picture.width != texture.width || picture.height != texture.height) {
    throw Refusal(SizeMismatch(picture.width, picture.height, texture.width, texture.height));
  }
  const std::span<const std::uint8_t> archivePalette = record.BodyPalette();
  ByteArray indices;
  const NewPalette palette = Resolve(picture, ShownPalette(archivePalette, format), format, indices);

  // Starting from the record's own bytes is what preserves unwritten palette entries and spare
  // pixel bytes.
  ImportedBody body{ByteArray(record.bytes().begin() + kRecordHeaderSize, record.bytes().end()), palette.change};
  const std::int64_t rowBytes = TextureRecord::RowBytes(texture.width, texture.colors);
  for (std::int64_t y = 0; y < texture.height; ++y) {
    // With a height of 64, row 0 of a BMP picture lands in archive row 63 and row 63 in row 0.
    const std::int64_t archiveRow = format == ImageFormat::kBmp ? texture.height - 1 - y : y;
    std::uint8_t* out = body.bytes.data() + archiveRow * rowBytes;
    const std::uint8_t* in = indices.data() + y * texture.width;
    for (std::int64_t x = 0; x < texture.width; ++x) {
      if (texture.colors == 256) {
        out[x] = in[x];
      } else if (x / 2 < rowBytes) {
        // The test above drops a pixel whose byte lies outside the row: with width 5 and rows of 2
        // bytes, x = 4 would land in byte 2, the first of the next row.
        SetPackedIndex(out, x, in[x]);
      }
    }
  }

  // Found from the end of the body, so spare pixel bytes before the palette do not shift it. `out`
  // advances in the loop header, so that skipped entries are stepped over too.
  std::uint8_t* out = body.bytes.data() + (body.bytes.size() - archivePalette.size());
  for (std::size_t i = 0; i < palette.entries.size(); ++i, out += 4) {
    if (!palette.written[i]) continue;
    const Rgba& entry = palette.entries[i];
    const std::uint8_t alpha =
        format == ImageFormat::kBmp ? kOpaqueArchiveAlpha : PngArchiveAlpha(picture, palette, i, entry.alpha);
    out[0] = entry.red;
    out[1] = entry.green;
    out[2] = entry.blue;
    out[3] = alpha;
  }
  return body;
}

}  // namespace pluckor
