#include "texture/import_file.h"

#include <algorithm>

#include "archive/file_access.h"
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
// palette and then the record's pixel bytes.
ImportedBody ExportedBody(const ByteArray& bmp, std::int32_t colors) {
  const std::int64_t paletteEnd = kBmpHeaderSize + 4 * std::int64_t{colors};
  ImportedBody body{ByteArray(bmp.begin() + paletteEnd, bmp.end()), {}};
  const ByteArray rgba = SwapRedAndBlue(std::span(bmp).subspan(kBmpHeaderSize, 4 * static_cast<std::size_t>(colors)),
                                        kOpaqueArchiveAlpha);
  body.bytes.insert(body.bytes.end(), rgba.begin(), rgba.end());
  return body;
}

ByteArray ReadCapped(const std::string& fileName, const TexturePlacement& texture) {
  const std::int64_t pixels =
      std::min(std::int64_t{std::max(texture.width, 0)} * std::max(texture.height, 0), std::int64_t{1} << 32);
  const std::int64_t most = std::max<std::int64_t>(texture.filesize, kFileOverhead + kFileBytesPerPixel * pixels);
  return file_access::ReadWhole(fileName, [&](std::int64_t length) {
    if (length > most) {
      throw Refusal("is " + std::to_string(length) + " bytes long, far more than a picture of " +
                        std::to_string(texture.width) + " × " + std::to_string(texture.height) + " needs",
                    FailureKind::kLength);
    }
  });
}

}  // namespace

bool IsExportedBmp(const ByteArray& header, std::int64_t length, const TexturePlacement& texture) {
  const std::int64_t exportedLength = std::int64_t{texture.filesize} - 10;
  return length >= kBmpHeaderSize && static_cast<std::int64_t>(header.size()) >= kBmpHeaderSize &&
         IsExportedLayout(header, texture) && length == exportedLength && texture.colors >= 0 &&
         exportedLength >= kBmpHeaderSize + 4 * std::int64_t{texture.colors};
}

ImportedBody ReadImportFile(const TextureRecord& record, const std::string& fileName, ImageFormat format) {
  const TexturePlacement& texture = record.placement();
  const ByteArray file = ReadCapped(fileName, texture);
  const auto length = static_cast<std::int64_t>(file.size());
  if (format == ImageFormat::kPng) {
    RequirePictureLayout(record);
    return BodyFromPicture(record, ReadPng(file, texture.width, texture.height), format);
  }
  // An exported file of its exact length goes back byte for byte; any other
  // file is for the BMP reader to judge by its header.
  if (IsExportedBmp(file, length, texture)) return ExportedBody(file, texture.colors);
  RequirePictureLayout(record);
  return BodyFromPicture(record, ReadBmp(file, texture.width, texture.height), format);
}

}  // namespace pluckor
