#include "texture/imported_body.h"

#include <algorithm>
#include <cstring>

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

// The colour that an indexed picture's pixel of index `index` shows, opaque
// for BMP, which carries no alpha: an index beyond the file's palette shows
// the archive's entry.
Rgba IndexColour(const DecodedPicture& picture, const std::vector<Rgba>& current, std::uint8_t index,
                 ImageFormat format) {
  Rgba colour = index < picture.palette.size() ? picture.palette[index] : current[index];
  if (format == ImageFormat::kBmp) colour.alpha = 255;
  return colour;
}

// The archive's entries that an indexed picture's pixels use beyond the end
// of its palette: they keep the archive's colour. An index beyond both is
// refused.
std::vector<int> KeptEntries(const DecodedPicture& picture, const std::vector<Rgba>& current) {
  if (!picture.indexed) return {};
  // Every bit that any index sets, eight indices at a time: below the
  // palette's size, so is every index, as in any picture an export wrote.
  std::uint64_t bits = 0;
  std::size_t k = 0;
  for (std::uint64_t eight = 0; k + 8 <= picture.indices.size(); k += 8) {
    std::memcpy(&eight, picture.indices.data() + k, 8);
    bits |= eight;
  }
  for (; k < picture.indices.size(); ++k) bits |= picture.indices[k];
  std::uint8_t any = 0;
  for (int shift = 0; shift < 64; shift += 8) any |= static_cast<std::uint8_t>(bits >> shift);
  if (any < picture.palette.size()) return {};
  std::vector<bool> kept(current.size(), false);
  for (const std::uint8_t index : picture.indices) {
    if (index < picture.palette.size()) continue;
    if (index >= current.size()) {
      throw Refusal("uses colour " + std::to_string(index) + ", which its palette of " +
                    std::to_string(picture.palette.size()) + " colours does not hold");
    }
    kept[index] = true;
  }
  std::vector<int> entries;
  for (std::size_t e = 0; e < kept.size(); ++e) {
    if (kept[e]) entries.push_back(static_cast<int>(e));
  }
  return entries;
}

// The colour that each pixel of the picture shows (see IndexColour).
std::vector<Rgba> Colours(const DecodedPicture& picture, const std::vector<Rgba>& current, ImageFormat format) {
  std::vector<Rgba> colours = picture.colours;
  if (picture.indexed) {
    colours.resize(picture.indices.size());
    for (std::size_t k = 0; k < colours.size(); ++k) {
      colours[k] = IndexColour(picture, current, picture.indices[k], format);
    }
  } else if (format == ImageFormat::kBmp) {
    for (Rgba& colour : colours) colour.alpha = 255;
  }
  return colours;
}

// Whether an indexed picture lists its palette in the archive's order: every
// pixel whose colour is the one it had keeps its index.
bool KeepsArchiveOrder(const DecodedPicture& picture, const std::vector<Rgba>& current,
                       std::span<const std::uint8_t> before, ImageFormat format) {
  if (!picture.indexed) return false;
  // The record's own indices, each below its colours.
  if (std::ranges::equal(picture.indices, before)) return true;
  for (std::size_t k = 0; k < picture.indices.size(); ++k) {
    const std::uint8_t index = picture.indices[k];
    if (index >= current.size()) return false;
    if (index != before[k] && EntryShows(current, before[k], IndexColour(picture, current, index, format))) {
      return false;
    }
  }
  return true;
}

std::vector<int> EntriesWhere(const std::vector<bool>& changed, const std::vector<bool>& usedBefore, bool used) {
  std::vector<int> entries;
  for (std::size_t e = 0; e < changed.size(); ++e) {
    if (changed[e] && usedBefore[e] == used) entries.push_back(static_cast<int>(e));
  }
  return entries;
}

// The palette the picture gives the texture; `indices` receives the
// picture's pixels mapped onto it, unless it takes the picture's own
// indices as they are (fromPicture).
NewPalette Resolve(const DecodedPicture& picture, std::vector<Rgba> current, ImageFormat format,
                   std::span<const std::uint8_t> before, ByteArray& indices) {
  const std::size_t colors = current.size();
  PaletteChange change{picture.kind, {}, {}, 0, false, KeptEntries(picture, current)};
  NewPalette palette{current, std::vector<bool>(colors, false), {}, false};
  if (KeepsArchiveOrder(picture, current, before, format)) {
    for (std::size_t i = 0; i < std::min(colors, picture.palette.size()); ++i) {
      palette.entries[i] = picture.palette[i];
      palette.written[i] = true;
    }
    palette.fromPicture = true;
    if (!change.keptEntries.empty()) palette.change = std::move(change);
    return palette;
  }
  const std::vector<Rgba> colours = Colours(picture, current, format);
  const MappingHints hints{before, picture.indexed ? std::span<const std::uint8_t>(picture.indices)
                                                   : std::span<const std::uint8_t>()};
  ColourMapping mapping = MapToPalette(colours, picture.width, picture.height, std::move(current), hints);
  std::vector<bool> usedBefore(colors, false);
  for (const std::uint8_t index : before) usedBefore[index] = true;
  change.recoloured = EntriesWhere(mapping.changed, usedBefore, true);
  change.added = EntriesWhere(mapping.changed, usedBefore, false);
  change.coloursMerged = mapping.coloursMerged;
  change.fileOrderSetAside = picture.indexed && mapping.indices != picture.indices;
  if (change.NewColours() || change.fileOrderSetAside || !change.keptEntries.empty()) palette.change = change;
  indices = std::move(mapping.indices);
  palette.entries = std::move(mapping.palette);
  // The BMP round trip writes the whole palette; PNG only what changed.
  palette.written = format == ImageFormat::kBmp ? std::vector<bool>(colors, true) : std::move(mapping.changed);
  return palette;
}

// The record's indices, in the order of the picture's pixels.
ByteArray IndicesBefore(const TextureRecord& record, ImageFormat format) {
  const TexturePlacement& texture = record.placement();
  const std::int64_t rowBytes = TextureRecord::RowBytes(texture.width, texture.colors);
  ByteArray indices(static_cast<std::size_t>(std::int64_t{texture.width} * texture.height));
  std::uint8_t* out = indices.data();
  for (std::int64_t y = 0; y < texture.height; ++y) {
    const std::int64_t archiveRow = format == ImageFormat::kBmp ? texture.height - 1 - y : y;
    const std::uint8_t* in = record.BodyPixels().data() + archiveRow * rowBytes;
    if (texture.colors == 256) {
      out = std::copy_n(in, texture.width, out);
      continue;
    }
    for (std::int64_t x = 0; x < texture.width; ++x) *out++ = x / 2 < rowBytes ? PackedIndex(in, x) : 0;
  }
  return indices;
}

// The archive alpha of a written PNG palette entry: the export's own byte
// while the file's entry still shows it, else the record's own byte while
// the entry still shows that, else the scaled-back value. The scale gives
// every byte of 80 hex and above as opaque, so a file without the export's
// bytes (an editor's save drops them) still keeps an untouched entry's byte.
// The export's bytes go by the file's palette order, which only the
// picture's own indices keep.
std::uint8_t PngArchiveAlpha(const DecodedPicture& picture, const NewPalette& palette, std::size_t entry,
                             std::uint8_t shown, std::uint8_t recordAlpha) {
  if (palette.fromPicture && picture.archiveAlpha && entry < picture.archiveAlpha->size() &&
      ShownAlpha((*picture.archiveAlpha)[entry]) == shown) {
    return (*picture.archiveAlpha)[entry];
  }
  if (ShownAlpha(recordAlpha) == shown) return recordAlpha;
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
  if (picture.width != texture.width || picture.height != texture.height) {
    throw Refusal(SizeMismatch(picture.width, picture.height, texture.width, texture.height));
  }
  const std::span<const std::uint8_t> archivePalette = record.BodyPalette();
  ByteArray mapped;
  const NewPalette palette =
      Resolve(picture, ShownPalette(archivePalette, format), format, IndicesBefore(record, format), mapped);
  const ByteArray& indices = palette.fromPicture ? picture.indices : mapped;

  ImportedBody body{ByteArray(record.bytes().begin() + kRecordHeaderSize, record.bytes().end()), palette.change};
  const std::int64_t rowBytes = TextureRecord::RowBytes(texture.width, texture.colors);
  for (std::int64_t y = 0; y < texture.height; ++y) {
    const std::int64_t archiveRow = format == ImageFormat::kBmp ? texture.height - 1 - y : y;
    std::uint8_t* out = body.bytes.data() + archiveRow * rowBytes;
    const std::uint8_t* in = indices.data() + y * texture.width;
    if (texture.colors == 256) {
      std::copy_n(in, texture.width, out);
      continue;
    }
    for (std::int64_t x = 0; x < texture.width && x / 2 < rowBytes; ++x) SetPackedIndex(out, x, in[x]);
  }

  std::uint8_t* out = body.bytes.data() + (body.bytes.size() - archivePalette.size());
  for (std::size_t i = 0; i < palette.entries.size(); ++i, out += 4) {
    if (!palette.written[i]) continue;
    const Rgba& entry = palette.entries[i];
    const std::uint8_t alpha = format == ImageFormat::kBmp
                                   ? kOpaqueArchiveAlpha
                                   : PngArchiveAlpha(picture, palette, i, entry.alpha, archivePalette[4 * i + 3]);
    out[0] = entry.red;
    out[1] = entry.green;
    out[2] = entry.blue;
    out[3] = alpha;
  }
  return body;
}

}  // namespace pluckor
