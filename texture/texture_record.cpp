/*
 * Holds one record's bytes and cuts pixels and palette out of them in two independent ways. The
 * read functions check the row's range against the archive, fetch the bytes and pass them to the
 * constructor, which picks out the header fields. The body views measure the palette back from the
 * record's end by the row's colour count, while the header views count forward from byte 64 by the
 * header's own numbers. The spans returned point into the record's own bytes and must not outlive
 * it.
 */
#include "texture/texture_record.h"

#include <cmath>
#include <utility>

#include "archive/failure.h"
#include "texture/bmp_header.h"

namespace pluckor {

TexturePlacement TexturePlacement::Of(const TextureRow& row) {
  return {row.offset, row.filesize, row.width, row.height, row.clutOffset, row.colors};
}

TextureRecord::TextureRecord(ByteArray bytes, const TexturePlacement& placement, std::string archiveName,
                             std::string rowText)
    : bytes_(std::move(bytes)), placement_(placement), archiveName_(std::move(archiveName)),
      rowText_(std::move(rowText)) {
  // A record too short for a header is still accepted, with header_ left at zeros; header()
  // refuses it once somebody asks.
  if (static_cast<std::int64_t>(bytes_.size()) >= kRecordHeaderSize) {
    // The values follow the order of RecordHeader's fields, so reordering that struct would
    // silently swap them.
    header_ = {ReadLE(32, 33, bytes_), ReadLE(34, 35, bytes_), ReadLE(36, 39, bytes_), ReadLE(58, 59, bytes_)};
  }
}

const RecordHeader& TextureRecord::header() const {
  if (static_cast<std::int64_t>(bytes_.size()) < kRecordHeaderSize) {
    Fail("the record of " + std::to_string(bytes_.size()) + " bytes is shorter than its 64-byte header");
  }
  return header_;
}

namespace {

// The row's placement, once the record is checked to lie inside the archive.
TexturePlacement PlacementInside(const ArchiveBytes& archive, const TextureRow& row) {
  const TexturePlacement placement = TexturePlacement::Of(row);
  if (!RangeFits(placement.offset, placement.filesize, archive.size())) {
    throw FailureError({archive.name, placement.offset,
                        "row " + row.text + ": the record of " + std::to_string(placement.filesize) +
                            " bytes lies outside the archive (length " + std::to_string(archive.size()) + ")"});
  }
  return placement;
}

}  // namespace

TextureRecord TextureRecord::Read(const ArchiveBytes& archive, const TextureRow& row) {
  archive.RequireUnchanged();
  return ReadFromCheckedArchive(archive, row);
}

TextureRecord TextureRecord::ReadFromCheckedArchive(const ArchiveBytes& archive, const TextureRow& row) {
  // Throws before the buffer is sized, so a row pointing outside the archive fails by name instead
  // of driving the allocation and the read.
  const TexturePlacement placement = PlacementInside(archive, row);
  ByteArray bytes(static_cast<std::size_t>(placement.filesize));
  archive.ReadInto(placement.offset, placement.filesize, bytes.data());
  return TextureRecord(std::move(bytes), placement, archive.name, row.text);
}

TextureRecord TextureRecord::FromBytes(ByteArray bytes, const TexturePlacement& placement, std::string archiveName,
                                       std::string rowText) {
  return TextureRecord(std::move(bytes), placement, std::move(archiveName), std::move(rowText));
}

void TextureRecord::Fail(const std::string& reason) const {
  // The row prefix is left out when there is no row text, as with FromBytes and its default
  // arguments.
  throw FailureError({archiveName_, placement_.offset, rowText_.empty() ? reason : "row " + rowText_ + ": " + reason});
}

std::int64_t TextureRecord::RowBytes(std::int64_t width, std::int32_t colors) {
  // llrint follows the current rounding mode, by default to the nearest even: at 16 colours a
  // width of 5 gives 2 bytes (2.5) and a width of 7 gives 4 (3.5). Any other colour count takes
  // one byte per pixel.
  return colors == 16 ? std::llrint(static_cast<double>(width) / 2.0) : width;
}

std::span<const std::uint8_t> TextureRecord::BodyPalette() const {
  // Widened before multiplying, so a huge Colors value cannot overflow 32 bits.
  const std::int64_t paletteSize = 4 * std::int64_t{placement_.colors};
  const auto size = static_cast<std::int64_t>(bytes_.size());
  // For a record shorter than 64 bytes the right side is negative, so it fails here even with zero
  // colours. A record of 1088 bytes with 256 colours just passes, its 1024 palette bytes leaving
  // no pixels.
  if (placement_.colors < 0 || paletteSize > size - kRecordHeaderSize) {
    Fail("a record of " + std::to_string(size) + " bytes cannot hold a 64-byte header and " +
         std::to_string(placement_.colors) + " palette entries");
  }
  return std::span(bytes_).subspan(static_cast<std::size_t>(size - paletteSize));
}

std::span<const std::uint8_t> TextureRecord::BodyPixels() const {
  // Comes first because its check keeps the subtraction below from wrapping around. With 2176
  // bytes and 16 colours, 64 go to the header and 64 to the palette, leaving 2048 pixel bytes.
  const std::span<const std::uint8_t> palette = BodyPalette();
  return std::span(bytes_).subspan(kRecordHeaderSize, bytes_.size() - kRecordHeaderSize - palette.size());
}

void TextureRecord::RequirePixelBlockInside() const {
  // Calls header() rather than reading header_, so a short record throws here; the two header
  // views rely on that when they use header_ directly afterwards.
  if (!RangeFits(kRecordHeaderSize, header().pixelByteCount, static_cast<std::int64_t>(bytes_.size()))) {
    Fail("the pixel block of " + std::to_string(header_.pixelByteCount) + " bytes runs past the record's end");
  }
}

std::span<const std::uint8_t> TextureRecord::HeaderPixels() const {
  RequirePixelBlockInside();
  const std::int64_t rowBytes = RowBytes(header_.width, header_.colors);
  if (rowBytes * header_.height > header_.pixelByteCount) {
    Fail("the pixel block holds " + std::to_string(header_.pixelByteCount) + " bytes; a " +
         std::to_string(header_.width) + " x " + std::to_string(header_.height) + " picture needs " +
         std::to_string(rowBytes * header_.height));
  }
  // The whole block is returned, even where it is larger than the picture needs.
  return std::span(bytes_).subspan(kRecordHeaderSize, static_cast<std::size_t>(header_.pixelByteCount));
}

std::span<const std::uint8_t> TextureRecord::HeaderPalette() const {
  const auto size = static_cast<std::int64_t>(bytes_.size());
  RequirePixelBlockInside();
  // Fixed by the pixel block, not by the record's end: 2048 pixel bytes put the palette at byte
  // 2112, and bytes may follow it.
  const std::int64_t first = kRecordHeaderSize + header_.pixelByteCount;
  if (!RangeFits(first, 4 * std::int64_t{header_.colors}, size)) {
    Fail("the palette of " + std::to_string(header_.colors) + " colours runs past the record's end");
  }
  return std::span(bytes_).subspan(static_cast<std::size_t>(first), 4 * static_cast<std::size_t>(header_.colors));
}

}  // namespace pluckor
