#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "archive/byte_array.h"
#include "archive/scan.h"
#include "archive/texture_list.h"

namespace pluckor {

// What a row says about its texture: where the record lies and the numbers
// the export and the import work from.
struct TexturePlacement {
  std::int64_t offset = 0;
  std::int32_t filesize = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t clutOffset = 0;
  std::int32_t colors = 0;

  // The row's six values.
  static TexturePlacement Of(const TextureRow& row);
};

// The fields of a record's own 64-byte header, which the preview draws from.
struct RecordHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t pixelByteCount = 0;
  std::int32_t colors = 0;
};

// One texture record, read out of the archive and checked once to lie inside
// it. Its two layouts are checked
// when they are asked for, so a record that only one command can use fails
// only that command:
//  - the body, which the export and the import use: pixel bytes from record
//    byte 64 up to the palette, which is the record's last 4 x Colors bytes;
//  - the header's layout, which the preview uses: PixelByteCount pixel bytes
//    from byte 64, the header's Colors palette entries right after them.
// Every failure names the archive, the record's position and the row.
class TextureRecord {
 public:
  // The row's Filesize bytes from its Offset, as the archive holds them now.
  static TextureRecord Read(const ArchiveBytes& archive, const TextureRow& row);
  // The same for a command that checked the archive's identity once for all
  // its rows (ArchiveBytes::RequireUnchanged) instead of once per record.
  static TextureRecord ReadFromCheckedArchive(const ArchiveBytes& archive, const TextureRow& row);
  // A record already in memory, as the fuzzers and tests hold one.
  static TextureRecord FromBytes(ByteArray bytes, const TexturePlacement& placement, std::string archiveName = {},
                                 std::string rowText = {});

  const TexturePlacement& placement() const { return placement_; }
  // Throws when the record is too short for its header.
  const RecordHeader& header() const;
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  const std::string& archiveName() const { return archiveName_; }
  const std::string& rowText() const { return rowText_; }

  // The body's pixel bytes and its palette of Colors entries (red, green,
  // blue, alpha), by the row's Filesize and Colors.
  std::span<const std::uint8_t> BodyPixels() const;
  std::span<const std::uint8_t> BodyPalette() const;

  // The header's pixel block and palette. The palette is checked to lie
  // inside the record, the pixels also to hold every byte that a Width x
  // Length picture takes.
  std::span<const std::uint8_t> HeaderPixels() const;
  std::span<const std::uint8_t> HeaderPalette() const;

  // Bytes per pixel row: Width for 256 colours; for 16 colours Width / 2,
  // rounded to the nearest integer with a half going to the even neighbour.
  static std::int64_t RowBytes(std::int64_t width, std::int32_t colors);

  // Throws FailureError naming the archive, the record's position and the row.
  [[noreturn]] void Fail(const std::string& reason) const;

 private:
  TextureRecord(ByteArray bytes, const TexturePlacement& placement, std::string archiveName, std::string rowText);
  void RequirePixelBlockInside() const;

  ByteArray bytes_;
  TexturePlacement placement_;
  RecordHeader header_;
  std::string archiveName_;
  std::string rowText_;
};

}  // namespace pluckor
