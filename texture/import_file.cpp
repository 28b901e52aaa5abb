#include "texture/import_file.h"

#include <algorithm>

#include "archive/file_access.h"
#include "texture/bmp_header.h"
#include "texture/bmp_reader.h"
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
  body.bytes.reserve(body.bytes.size() + 4 * static_cast<std::size_t>(colors));
  for (std::int64_t k = kBmpHeaderSize; k < paletteEnd; k += 4) {
    body.bytes.insert(body.bytes.end(), {bmp[k + 2], bmp[k + 1], bmp[k], kOpaqueArchiveAlpha});
  }
  return body;
}

// Whether the file is just long enough for its header's rows, each padded to
// four bytes, after its pixel offset.
bool HoldsPaddedRows(const ByteArray& file, const TexturePlacement& texture) {
  const std::int64_t rowBits = std::int64_t{texture.width} * ReadLE(28, 29, file);
  const std::int64_t stride = (rowBits + 31) / 32 * 4;
  const std::int64_t pixelBytes = static_cast<std::int64_t>(file.size()) - Field(file, 10);
  return stride > 0 && pixelBytes >= 0 && pixelBytes % stride == 0 && pixelBytes / stride == texture.height;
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

ImportedBody ReadImportFile(const TextureRecord& record, const std::string& fileName, ImageFormat format) {
  const TexturePlacement& texture = record.placement();
  const ByteArray file = ReadCapped(fileName, texture);
  const auto length = static_cast<std::int64_t>(file.size());
  if (format == ImageFormat::kPng) {
    RequirePictureLayout(record);
    return BodyFromPicture(record, ReadPng(file, texture.width, texture.height), format);
  }
  const std::int64_t exportedLength = std::int64_t{texture.filesize} - 10;
  if (length >= kBmpHeaderSize && IsExportedLayout(file, texture)) {
    if (length == exportedLength && texture.colors >= 0 &&
        exportedLength >= kBmpHeaderSize + 4 * std::int64_t{texture.colors}) {
      return ExportedBody(file, texture.colors);
    }
    // The same header over rows padded as the BMP format pads them is an
    // editor's save; any other length is a damaged or foreign file.
    if (!HoldsPaddedRows(file, texture)) {
      throw Refusal(
          "is " + std::to_string(length) + " bytes long; its texture needs " + std::to_string(exportedLength),
          FailureKind::kLength);
    }
  }
  RequirePictureLayout(record);
  return BodyFromPicture(record, ReadBmp(file, texture.width, texture.height), format);
}

}  // namespace pluckor
