#include "texture/preview.h"

#include <array>
#include <cmath>

#include "archive/failure.h"
#include "texture/bmp_header.h"
#include "texture/row_values.h"

namespace pluckor {
namespace {

struct RecordHeader {
  std::int64_t pixelByteCount;
  std::int64_t width;
  std::int64_t height;
  std::int32_t colors;
};

[[noreturn]] void Fail(const std::string& reason) { throw FailureError({"", std::nullopt, reason}); }

// W / 2 rounded to the nearest integer, a half going to the even neighbour.
std::int64_t BytesPer16ColourRow(std::int64_t width) { return std::llrint(static_cast<double>(width) / 2.0); }

RecordHeader ReadHeader(const ByteArray& record) {
  if (static_cast<std::int64_t>(record.size()) < kRecordHeaderSize) {
    Fail("the record of " + std::to_string(record.size()) + " bytes is shorter than its 64-byte header");
  }
  return {ReadLE(36, 39, record), ReadLE(32, 33, record), ReadLE(34, 35, record), ReadLE(58, 59, record)};
}

// Checks that the pixel block and palette lie inside the record and that the
// pixel block holds every byte that the painting loops take.
void CheckFits(const ByteArray& record, const RecordHeader& header) {
  const auto size = static_cast<std::int64_t>(record.size());
  if (!RangeFits(kRecordHeaderSize, header.pixelByteCount, size)) {
    Fail("the pixel block of " + std::to_string(header.pixelByteCount) + " bytes runs past the record's end");
  }
  if (!RangeFits(kRecordHeaderSize + header.pixelByteCount, 4 * std::int64_t{header.colors}, size)) {
    Fail("the palette of " + std::to_string(header.colors) + " colours runs past the record's end");
  }
  const std::int64_t rowBytes = header.colors == 256 ? header.width : BytesPer16ColourRow(header.width);
  if (rowBytes * header.height > header.pixelByteCount) {
    Fail("the pixel block holds " + std::to_string(header.pixelByteCount) + " bytes; a " +
         std::to_string(header.width) + " x " + std::to_string(header.height) + " picture needs " +
         std::to_string(rowBytes * header.height));
  }
}

}  // namespace

PixelSurface::PixelSurface(int width, int height, ColourRef background)
    : width_(width), height_(height), background_(background),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background) {}

void DrawTexturePreview(const ByteArray& record, PixelSurface& surface) {
  const RecordHeader header = ReadHeader(record);
  if (header.colors != 256 && header.colors != 16) return;
  CheckFits(record, header);

  std::array<ColourRef, 256> colours{};
  const std::size_t palette = static_cast<std::size_t>(kRecordHeaderSize + header.pixelByteCount);
  for (std::size_t i = 0; i < static_cast<std::size_t>(header.colors); ++i) {
    colours[i] = MakeColourRef(record[palette + 4 * i], record[palette + 4 * i + 1], record[palette + 4 * i + 2]);
  }

  // The pixel rows follow one another, top row first, with nothing between.
  const std::uint8_t* pixel = record.data() + kRecordHeaderSize;
  if (header.colors == 256) {
    for (std::int64_t y = 0; y < header.height; ++y, pixel += header.width) {
      const std::span<ColourRef> row = surface.VisibleRow(y, header.width);
      for (std::size_t x = 0; x < row.size(); ++x) row[x] = colours[pixel[x]];
    }
  } else {
    // Byte m of a row holds columns 2m (high nibble) and 2m + 1 (low nibble).
    const std::int64_t rowBytes = BytesPer16ColourRow(header.width);
    for (std::int64_t y = 0; y < header.height; ++y, pixel += rowBytes) {
      const std::span<ColourRef> row = surface.VisibleRow(y, 2 * rowBytes);
      for (std::size_t m = 0; 2 * m < row.size(); ++m) {
        row[2 * m] = colours[HighNibble(pixel[m])];
        if (2 * m + 1 < row.size()) row[2 * m + 1] = colours[LowNibble(pixel[m])];
      }
    }
  }
}

Outcome PreviewRow(const TextureRow& row, const ArchiveBytes& archive, PixelSurface& surface) {
  try {
    const std::int32_t filesize = RowValue(row, kFilesize);
    const std::int32_t offset = RowValue(row, kOffset);
    if (!RangeFits(offset, filesize, static_cast<std::int64_t>(archive.bytes.size()))) {
      throw FailureError({archive.name, offset,
                          "row " + row.text + ": the record of " + std::to_string(filesize) +
                              " bytes lies outside the archive (length " + std::to_string(archive.bytes.size()) +
                              ")"});
    }
    const auto first = archive.bytes.begin() + offset;
    const ByteArray textureBlob(first, first + filesize);
    try {
      DrawTexturePreview(textureBlob, surface);
    } catch (const FailureError& error) {
      throw FailureError({archive.name, offset, "row " + row.text + ": " + error.failure().reason});
    }
  } catch (const FailureError& error) {
    return Outcome::Failed(error.what());
  }
  return Outcome::Completed();
}

}  // namespace pluckor
