/*
 * Limits how much is read from a pack and rebuilds texture records from its PNG files.
 * RecordFromPackPng reads a row's PNG, converts it over the existing record and puts that record's
 * header in front; PackedRecord does the same, then holds the result to the manifest's CRC-32.
 * Refusals made here are FailureErrors that name the pack.
 */
#include "pack/pack_matching.h"

#include <algorithm>
#include <optional>

#include "archive/failure.h"
#include "archive/journal_format.h"
#include "texture/bmp_header.h"
#include "texture/imported_body.h"
#include "texture/png_codec.h"
#include "texture/texture_record.h"

namespace pluckor {
namespace {

constexpr std::int64_t kManifestBase = 64 << 10;
constexpr std::int64_t kManifestBytesPerRow = 1024;
constexpr std::int64_t kPngChunks = 64 << 10;
constexpr std::int64_t kPngBytesPerPixel = 9;  // 8 for 16-bit RGBA, and the row filters with room to spare

[[noreturn]] void Refuse(const std::string& packName, const std::string& reason) {
  throw FailureError({packName, std::nullopt, reason});
}

}  // namespace

// No rows, or a negative count, give 65536 bytes; 100 rows give 167936.
std::int64_t MostManifestBytes(int rows) { return kManifestBase + kManifestBytesPerRow * std::int64_t{std::max(rows, 0)}; }

std::int64_t MostPngBytes(std::int32_t width, std::int32_t length) {
  // Rows take at most 31 bits each, so the product stays far inside 64 bits.
  const std::int64_t pixels = std::int64_t{std::max(width, 0)} * std::max(length, 0);
  // The cap keeps the multiplication in range: two sides of 2147483647 give almost 2^62 pixels,
  // and nine times that would overflow. A 256 x 256 texture may take 655360 bytes.
  return kPngChunks + kPngBytesPerPixel * std::min<std::int64_t>(pixels, std::int64_t{1} << 40);
}

void RequireFilesHeld(const PackManifest& manifest, const PackZipReader& pack) {
  for (const PackRow& row : manifest.rows) {
    if (!pack.Holds(row.file)) {
      Refuse(pack.name(), kManifestEntry + " names " + row.file + " for row " + row.name + ", but the zip file holds no such file");
    }
  }
}

ByteArray RecordFromPackPng(const PackZipReader& pack, const PackRow& packed, const TextureRecord& before) {
  const ByteArray png =
      pack.ReadEntry(packed.file, MostPngBytes(packed.width, packed.length), "the texture " + packed.name);
  // Stands outside the try, so its refusal goes out as it is, without the PNG's name in front.
  RequirePictureLayout(before);
  ImportedBody body;
  try {
    body = BodyFromPicture(before, ReadPng(png, packed.width, packed.length), ImageFormat::kPng);
  } catch (const FailureError& error) {
    // A picture's refusal names no file: it is phrased to follow the name.
    if (!error.failure().file.empty()) throw;
    throw FailureError({pack.name(), std::nullopt, packed.file + " " + error.failure().reason, packed.name});
  }
  // The header stays; whether the body is what pack.json promises is for
  // the caller to check.
  ByteArray record(static_cast<std::size_t>(kRecordHeaderSize) + body.bytes.size());
  std::copy_n(before.bytes().begin(), kRecordHeaderSize, record.begin());
  std::copy(body.bytes.begin(), body.bytes.end(), record.begin() + kRecordHeaderSize);
  return record;
}

ByteArray PackedRecord(const PackZipReader& pack, const PackRow& packed, const TextureRecord& before) {
  ByteArray record = RecordFromPackPng(pack, packed, before);
  // The CRC-32 covers the header too, which comes from `before`, so a different header there is a
  // mismatch even when the picture is unchanged.
  if (const std::uint32_t crc = RecordCrc32(record); crc != packed.crc32) {
    throw FailureError({pack.name(), std::nullopt,
                        packed.file + " gives the texture the CRC-32 " + Crc32Text(crc) + ", not the " +
                            Crc32Text(packed.crc32) + " that " + kManifestEntry +
                            " promises; the pack is damaged or was edited",
                        packed.name, FailureKind::kPackEdited});
  }
  return record;
}

}  // namespace pluckor
