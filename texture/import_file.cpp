#include "texture/import_file.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "archive/file_access.h"
#include "archive/regular_file.h"
#include "texture/bmp_header.h"
#include "texture/bmp_reader.h"
#include "texture/palette_entries.h"
#include "texture/png_codec.h"
#include "texture/shown_alpha.h"

namespace pluckor {
namespace {

// Room for the largest file a picture of the texture's size may come in:
// 32 bits a pixel with row padding and metadata, and for PNG the worst
// compression, with plenty to spare.
constexpr std::int64_t kFileOverhead = std::int64_t{16} << 20;
constexpr std::int64_t kFileBytesPerPixel = 8;

std::int32_t Field(const ByteArray& file, std::int64_t first) { return ReadLE(first, first + 3, file); }

bool IsExportedLayout(const ByteArray& file, const TexturePlacement& texture) {
  return file[0] == 'B' && file[1] == 'M' && Field(file, 10) == kBmpHeaderSize + 4 * std::int64_t{texture.colors} &&
         Field(file, 18) == texture.width && Field(file, 22) == texture.height && Field(file, 30) == 0;
}

// An exported file comes back as it went out: after the 54-byte header, the
// palette and then the record's pixel bytes. `body` takes the pixel bytes
// (already there when `pixels` is empty), then the palette.
void PutExportedBody(std::span<const std::uint8_t> bmpPalette, std::span<const std::uint8_t> pixels,
                     std::span<std::uint8_t> body) {
  std::copy(pixels.begin(), pixels.end(), body.begin());
  SwapRedAndBlueInto(bmpPalette, body.data() + (body.size() - bmpPalette.size()), kOpaqueArchiveAlpha);
}

ImportedBody ExportedBody(const ByteArray& bmp, std::int32_t colors) {
  const auto paletteEnd = static_cast<std::size_t>(kBmpHeaderSize + 4 * std::int64_t{colors});
  ImportedBody body{ByteArray(bmp.size() - kBmpHeaderSize), {}};
  const std::span<const std::uint8_t> file(bmp);
  PutExportedBody(file.subspan(kBmpHeaderSize, paletteEnd - kBmpHeaderSize), file.subspan(paletteEnd), body.bytes);
  return body;
}

// Whether a BMP palette (blue, green, red, a fourth byte) lists the colours
// of the archive's palette (red, green, blue, alpha) in another order: two
// or more of its entries hold a colour that another archive entry holds.
// One such entry is an edit that copied a colour, not a new order.
bool IsReordered(std::span<const std::uint8_t> bmpPalette, std::span<const std::uint8_t> archivePalette) {
  const auto rgb = [](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
  };
  std::vector<std::size_t> changed;  // mostly none: the export's own file
  for (std::size_t e = 0; e < bmpPalette.size(); e += 4) {
    if (rgb(bmpPalette[e + 2], bmpPalette[e + 1], bmpPalette[e]) !=
        rgb(archivePalette[e], archivePalette[e + 1], archivePalette[e + 2])) {
      changed.push_back(e);
    }
  }
  if (changed.size() < 2) return false;
  std::unordered_set<std::uint32_t> archiveColours;
  for (std::size_t e = 0; e < archivePalette.size(); e += 4) {
    archiveColours.insert(rgb(archivePalette[e], archivePalette[e + 1], archivePalette[e + 2]));
  }
  const auto moved = std::count_if(changed.begin(), changed.end(), [&](std::size_t e) {
    return archiveColours.contains(rgb(bmpPalette[e + 2], bmpPalette[e + 1], bmpPalette[e]));
  });
  return moved >= 2;
}

// The most bytes a file for the texture may hold.
std::int64_t LongestFileFor(const TexturePlacement& texture) {
  const std::int64_t pixels =
      std::min(std::int64_t{std::max(texture.width, 0)} * std::max(texture.height, 0), std::int64_t{1} << 32);
  return std::max<std::int64_t>(texture.filesize, kFileOverhead + kFileBytesPerPixel * pixels);
}

void RequireLengthFits(std::int64_t length, const TexturePlacement& texture) {
  if (length > LongestFileFor(texture)) {
    throw Refusal("is " + std::to_string(length) + " bytes long, far more than a picture of " +
                      std::to_string(texture.width) + " × " + std::to_string(texture.height) + " needs",
                  FailureKind::kLength);
  }
}

ByteArray ReadCapped(const std::string& fileName, const TexturePlacement& texture) {
  return file_access::ReadWhole(fileName, [&](std::int64_t length) { RequireLengthFits(length, texture); });
}

ImportedBody BodyOfFile(const TextureRecord& record, const ByteArray& file, ImageFormat format) {
  const TexturePlacement& texture = record.placement();
  const auto length = static_cast<std::int64_t>(file.size());
  if (format == ImageFormat::kPng) {
    RequirePictureLayout(record);
    return BodyFromPicture(record, ReadPng(file, texture.width, texture.height), format);
  }
  // An exported file of its exact length goes back byte for byte; any other
  // file is for the BMP reader to judge by its header.
  if (IsExportedBmp(file, length, texture, record.BodyPalette())) return ExportedBody(file, texture.colors);
  RequirePictureLayout(record);
  return BodyFromPicture(record, ReadBmp(file, texture.width, texture.height), format);
}

}  // namespace

bool IsExportedBmp(const ByteArray& head, std::int64_t length, const TexturePlacement& texture,
                   std::span<const std::uint8_t> archivePalette) {
  const std::int64_t exportedLength = std::int64_t{texture.filesize} - 10;
  const std::int64_t paletteEnd = kBmpHeaderSize + 4 * std::int64_t{texture.colors};
  if (!(texture.colors >= 0 && length == exportedLength && exportedLength >= paletteEnd &&
        static_cast<std::int64_t>(head.size()) >= paletteEnd && IsExportedLayout(head, texture) &&
        static_cast<std::int64_t>(archivePalette.size()) == 4 * std::int64_t{texture.colors})) {
    return false;
  }
  return !IsReordered(std::span<const std::uint8_t>(head).subspan(kBmpHeaderSize, archivePalette.size()),
                      archivePalette);
}

std::int64_t ExportedBmpHeadBytes(const TexturePlacement& texture) {
  return kBmpHeaderSize + 4 * std::int64_t{std::max(texture.colors, 0)};
}

ImportedBody ReadImportFile(const TextureRecord& record, const std::string& fileName, ImageFormat format) {
  return BodyOfFile(record, ReadCapped(fileName, record.placement()), format);
}

void ImportFileInto(const TexturePlacement& texture, const std::string& fileName, ImageFormat format,
                    std::span<const std::uint8_t> archivePalette, const std::function<TextureRecord()>& recordOf,
                    std::span<std::uint8_t> body) {
  const file_access::RegularFile file = file_access::OpenRegularFile(fileName, {}, "cannot open");
  const FileHandle fd = file.file.get();
  const std::int64_t length = file.identity.size;
  if (format == ImageFormat::kBmp && length == std::int64_t{texture.filesize} - 10 && texture.colors >= 0) {
    const std::int64_t paletteEnd = kBmpHeaderSize + 4 * std::int64_t{texture.colors};
    if (paletteEnd <= length) {
      ByteArray head(static_cast<std::size_t>(paletteEnd));
      file_access::ReadAt(fileName, fd, head.data(), paletteEnd, 0);
      if (IsExportedBmp(head, length, texture, archivePalette)) {
        if (static_cast<std::int64_t>(body.size()) != length - kBmpHeaderSize) throw Refusal("changed size");
        file_access::ReadAt(fileName, fd, body.data(), length - paletteEnd, paletteEnd);
        PutExportedBody(std::span<const std::uint8_t>(head).subspan(kBmpHeaderSize), {}, body);
        return;
      }
    }
  }
  RequireLengthFits(length, texture);
  ByteArray bytes(static_cast<std::size_t>(length));
  file_access::ReadAt(fileName, fd, bytes.data(), length, 0);
  const ImportedBody imported = BodyOfFile(recordOf(), bytes, format);
  if (imported.bytes.size() != body.size()) throw Refusal("changed size");
  std::copy(imported.bytes.begin(), imported.bytes.end(), body.begin());
}

}  // namespace pluckor
