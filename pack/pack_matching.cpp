#include "pack/pack_matching.h"

#include <algorithm>
#include <map>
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

void RequireSameValues(const PackRow& packed, const TextureRow& row, const std::string& packName) {
  const struct {
    SubItem item;
    std::int64_t packValue;
  } values[] = {
      {kFilesize, packed.filesize}, {kWidth, packed.width}, {kHeight, packed.length}, {kColors, packed.colors}};
  for (const auto& value : values) {
    if (value.packValue != row.Value(value.item)) {
      throw FailureError({packName, std::nullopt,
                          std::string("its ") + kColumnCaptions[value.item] + " is " + std::to_string(value.packValue) +
                              " in the pack, but " + std::to_string(row.Value(value.item)) + " in the archive",
                          packed.name});
    }
  }
}

}  // namespace

std::int64_t MostManifestBytes(int rows) { return kManifestBase + kManifestBytesPerRow * std::int64_t{std::max(rows, 0)}; }

std::int64_t MostPngBytes(std::int32_t width, std::int32_t length) {
  // Rows take at most 31 bits each, so the product stays far inside 64 bits.
  const std::int64_t pixels = std::int64_t{std::max(width, 0)} * std::max(length, 0);
  return kPngChunks + kPngBytesPerPixel * std::min<std::int64_t>(pixels, std::int64_t{1} << 40);
}

std::vector<MatchedPackRow> MatchPackRows(const PackManifest& manifest, const TextureList& list,
                                          const ArchiveBytes& archive, const std::string& packName) {
  if (ManifestArchiveName(manifest.archive) != ManifestArchiveName(archive.name)) {
    Refuse(packName, "a texture pack for " + manifest.archive + ", not for " + ManifestArchiveName(archive.name));
  }
  if (manifest.rows.size() > static_cast<std::size_t>(list.RowCount())) {
    Refuse(packName, "the pack has " + std::to_string(manifest.rows.size()) + " rows, more than the " +
                         std::to_string(list.RowCount()) + " that " + archive.name + " holds");
  }
  std::map<std::pair<std::string, std::int64_t>, int> rows;
  for (int number = 1; number <= list.RowCount(); ++number) {
    const TextureRow& row = list.Row(number);
    rows.emplace(std::pair(row.text, std::int64_t{row.offset}), number);
  }
  std::vector<MatchedPackRow> matched;
  matched.reserve(manifest.rows.size());
  for (const PackRow& packed : manifest.rows) {
    const auto found = rows.find({packed.name, packed.offset});
    if (found == rows.end()) {
      Refuse(packName, "row " + packed.name + " at offset " + std::to_string(packed.offset) + " is not in " +
                           archive.name);
    }
    const TextureRow& row = list.Row(found->second);
    RequireSameValues(packed, row, packName);
    const std::uint32_t crc = RecordCrc32(TextureRecord::Read(archive, row).bytes());
    const PackRowState state = crc == packed.originalCrc32 ? PackRowState::kToWrite
                               : crc == packed.crc32       ? PackRowState::kAlreadyApplied
                                                           : PackRowState::kConflict;
    matched.push_back({&packed, found->second, state, crc});
  }
  return matched;
}

void RequireFilesHeld(const PackManifest& manifest, const PackZipReader& pack) {
  for (const PackRow& row : manifest.rows) {
    if (!pack.Holds(row.file)) {
      Refuse(pack.name(), kManifestEntry + " names " + row.file + " for row " + row.name + ", but the zip file holds no such file");
    }
  }
}

RecordPatch PackRowPatch(const PackZipReader& pack, const MatchedPackRow& matched, const TextureList& list,
                         const ArchiveBytes& archive) {
  const PackRow& packed = *matched.row;
  const TextureRecord record = TextureRecord::Read(archive, list.Row(matched.number));
  const ByteArray png =
      pack.ReadEntry(packed.file, MostPngBytes(packed.width, packed.length), "the texture " + packed.name);
  RequirePictureLayout(record);
  ImportedBody body;
  try {
    body = BodyFromPicture(record, ReadPng(png, packed.width, packed.length), ImageFormat::kPng);
  } catch (const FailureError& error) {
    // A picture's refusal names no file: it is phrased to follow the name.
    if (!error.failure().file.empty()) throw;
    throw FailureError({pack.name(), std::nullopt, packed.file + " " + error.failure().reason, packed.name});
  }
  // The header stays; the body must give the record the pack promises.
  const std::int64_t bodyStart = kRecordHeaderSize;
  std::uint32_t crc = journal::Crc32(0, record.bytes().data(), bodyStart);
  crc = journal::Crc32(crc, body.bytes.data(), static_cast<std::int64_t>(body.bytes.size()));
  if (crc != packed.crc32) {
    throw FailureError({pack.name(), std::nullopt,
                        packed.file + " gives the texture the CRC-32 " + Crc32Text(crc) + ", not the " +
                            Crc32Text(packed.crc32) + " that " + kManifestEntry +
                            " promises; the pack is damaged or was edited",
                        packed.name});
  }
  return {packed.name, record.placement().offset + bodyStart, std::move(body.bytes)};
}

}  // namespace pluckor
