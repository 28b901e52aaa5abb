#include "texture/png_export.h"

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "archive/failure.h"
#include "texture/imported_body.h"
#include "texture/packed_pixels.h"
#include "texture/palette_entries.h"
#include "texture/png_codec.h"
#include "texture/shown_alpha.h"

namespace pluckor {

namespace {

// The palette of the exported PNG of a record, with the alpha of tRNS, and
// the private chunk's bytes. tRNS shows every byte from 80 hex up as opaque,
// and a file without the chunk keeps, for such an entry, the byte of the
// record it goes into (an editor's save drops the chunk). So the chunk is
// written whenever an entry is opaque, that the file of an entry of 80 hex
// still gives 80 hex over a record of C0 hex; it is empty when no entry is.
struct ExportedPalette {
  std::vector<Rgba> palette;
  ByteArray archiveAlpha;
};

ExportedPalette PaletteOf(const TextureRecord& record) {
  const std::span<const std::uint8_t> palette = record.BodyPalette();
  ExportedPalette exported;
  exported.palette = ShownPalette(palette, ImageFormat::kPng);
  exported.archiveAlpha.resize(exported.palette.size());
  bool opaque = false;
  for (std::size_t i = 0; i < exported.palette.size(); ++i) {
    exported.archiveAlpha[i] = palette[4 * i + 3];
    opaque = opaque || exported.archiveAlpha[i] >= kOpaqueArchiveAlpha;
  }
  if (!opaque) exported.archiveAlpha.clear();
  return exported;
}

int BitDepthOf(const TexturePlacement& texture) { return texture.colors == 16 ? 4 : 8; }

// The record's pixel rows as the exported PNG holds them: the record's rows
// are PNG's rows, top first, 16 colours packed high nibble first as in PNG.
// A 16-colour row of odd width may be a byte shorter than PNG's, its last
// column missing: that column shows index 0.
struct RecordRows {
  std::span<const std::uint8_t> pixels;
  std::int64_t stride = 0;
};

RecordRows RowsOf(const TextureRecord& record) {
  RequirePictureLayout(record);
  const TexturePlacement& texture = record.placement();
  return {record.BodyPixels(), TextureRecord::RowBytes(texture.width, texture.colors)};
}

// Whether a row of the file, as PNG packs it, shows the record's row: the
// bits past the last pixel do not count.
bool SameRow(const std::uint8_t* file, const std::uint8_t* record, std::int64_t stride, std::int64_t width,
             int bitDepth) {
  if (bitDepth == 8) return std::memcmp(file, record, static_cast<std::size_t>(width)) == 0;
  const auto whole = static_cast<std::size_t>(width / 2);
  if (std::memcmp(file, record, whole) != 0) return false;
  if (width % 2 == 0) return true;
  const std::uint8_t last = stride > width / 2 ? HighNibble(record[whole]) : 0;
  return HighNibble(file[whole]) == last;
}

// Compares an exported PNG file of the record's own depth with the record,
// row by row as libpng inflates it, and stops at the first difference.
class RecordComparison : public PackedRowSink {
 public:
  explicit RecordComparison(const TextureRecord& record)
      : record_(record), rows_(RowsOf(record)), depth_(BitDepthOf(record.placement())) {}

  bool Palette(const DecodedPicture& file) override {
    const ExportedPalette expected = PaletteOf(record_);
    return file.palette == expected.palette &&
           file.archiveAlpha == (expected.archiveAlpha.empty() ? std::nullopt : std::optional(expected.archiveAlpha));
  }

  bool Row(std::int64_t y, const std::uint8_t* row) override {
    return SameRow(row, rows_.pixels.data() + y * rows_.stride, rows_.stride, record_.placement().width, depth_);
  }

 private:
  const TextureRecord& record_;
  RecordRows rows_;
  int depth_;
};

}  // namespace

ByteArray BuildExportedPng(const TextureRecord& record) {
  const RecordRows rows = RowsOf(record);
  const ExportedPalette palette = PaletteOf(record);
  const TexturePlacement& texture = record.placement();
  try {
    return EncodePackedPng({texture.width, texture.height, BitDepthOf(texture), rows.pixels, rows.stride,
                            palette.palette, palette.archiveAlpha});
  } catch (const FailureError& error) {
    record.Fail(error.failure().reason);
  }
}

DecodedPicture ExportedPngPicture(const TextureRecord& record) {
  const RecordRows rows = RowsOf(record);
  ExportedPalette palette = PaletteOf(record);
  const TexturePlacement& texture = record.placement();
  DecodedPicture picture;
  picture.width = texture.width;
  picture.height = texture.height;
  picture.kind = std::to_string(BitDepthOf(texture)) + "-bit indexed PNG";
  picture.indexed = true;
  picture.indices.resize(static_cast<std::size_t>(std::int64_t{texture.width} * texture.height));
  for (std::int64_t y = 0; y < texture.height; ++y) {
    const std::uint8_t* row = rows.pixels.data() + y * rows.stride;
    std::uint8_t* out = picture.indices.data() + y * texture.width;
    for (std::int64_t x = 0; x < texture.width; ++x) {
      if (texture.colors == 256) {
        out[x] = row[x];
      } else if (x / 2 < rows.stride) {  // the missing last column shows index 0
        out[x] = PackedIndex(row, x);
      }
    }
  }
  picture.palette = std::move(palette.palette);
  if (!palette.archiveAlpha.empty()) picture.archiveAlpha = std::move(palette.archiveAlpha);
  return picture;
}

bool PngShowsRecord(std::span<const std::uint8_t> file, const TextureRecord& record) {
  const TexturePlacement& texture = record.placement();
  try {
    // The export's own files are read row by row without unpacking a pixel;
    // a file of another depth, or interlaced, is decoded whole.
    if (IsPackedPng(file, BitDepthOf(texture))) {
      RecordComparison comparison(record);
      return ReadPackedRows(file, texture.width, texture.height, comparison);
    }
    const DecodedPicture expected = ExportedPngPicture(record);
    const DecodedPicture decoded = ReadPng(file, expected.width, expected.height);
    return decoded.indexed && decoded.palette == expected.palette && decoded.indices == expected.indices &&
           decoded.archiveAlpha == expected.archiveAlpha;
  } catch (const FailureError&) {
    return false;
  }
}

}  // namespace pluckor
