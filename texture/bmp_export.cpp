#include "texture/bmp_export.h"

#include <algorithm>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "texture/bmp_header.h"
#include "texture/row_values.h"

namespace pluckor {
namespace {

void PutU32(ByteArray& bytes, std::size_t at, std::int64_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::string ClosingMessage(const std::string& done, int skipped) {
  if (skipped == 0) return done;
  return done + "\n" + std::to_string(skipped) + (skipped == 1 ? " row was" : " rows were") +
         " skipped: only textures of 256 or 16 colours can be exported.";
}

// Exports the rows that `wanted` picks, one file at a time, and returns how
// many rows were skipped for their colour count.
template <typename Wanted>
int ExportRows(const TextureList& list, const ArchiveBytes& archive, Wanted wanted) {
  HeaderTemplates templates;
  int skipped = 0;
  const int count = list.RowCount();
  for (int number = 1; number <= count; ++number) {
    if (!wanted(number)) continue;
    const TextureRow& row = list.Row(number);
    const TexturePlacement texture{RowValue(row, kOffset), RowValue(row, kFilesize), RowValue(row, kWidth),
                                   RowValue(row, kLength), RowValue(row, kColors)};
    if (!HeaderTemplateName(texture.colors)) {
      ++skipped;
      continue;
    }
    const ByteArray& headerTemplate = templates.For(texture.colors);
    ByteArray bmp;
    try {
      bmp = BuildExportedBmp(archive, texture, headerTemplate);
    } catch (const FailureError& error) {
      const Failure& failure = error.failure();
      throw FailureError({failure.file, failure.position, "row " + row.text + ": " + failure.reason});
    }
    file_access::WriteNew(BmpFileName(row.text), bmp);
  }
  return skipped;
}

}  // namespace

ByteArray BuildExportedBmp(const ArchiveBytes& archive, const TexturePlacement& texture,
                           const ByteArray& headerTemplate) {
  const std::int64_t paletteSize = 4 * std::int64_t{texture.colors};
  const std::int64_t pixelCount = std::int64_t{texture.filesize} - kRecordHeaderSize - paletteSize;
  if (pixelCount < 0) {
    throw FailureError({archive.name, texture.offset,
                        "a record of " + std::to_string(texture.filesize) + " bytes cannot hold a 64-byte header and " +
                            std::to_string(texture.colors) + " palette entries"});
  }
  if (!RangeFits(texture.offset, texture.filesize, static_cast<std::int64_t>(archive.bytes.size()))) {
    throw FailureError({archive.name, texture.offset,
                        "the record of " + std::to_string(texture.filesize) +
                            " bytes lies outside the archive (length " + std::to_string(archive.bytes.size()) + ")"});
  }
  const std::int64_t pixelOffset = kBmpHeaderSize + paletteSize;
  ByteArray bmp(headerTemplate.begin(), headerTemplate.begin() + kBmpHeaderSize);
  bmp.reserve(static_cast<std::size_t>(texture.filesize - 10));

  const auto record = archive.bytes.begin() + texture.offset;
  const auto palette = record + (texture.filesize - paletteSize);
  for (std::int64_t entry = 0; entry < paletteSize; entry += 4) {
    const auto colour = palette + entry;
    bmp.insert(bmp.end(), {colour[2], colour[1], colour[0], colour[3]});
  }
  bmp.insert(bmp.end(), record + kRecordHeaderSize, palette);

  PutU32(bmp, 2, texture.filesize - 10);
  PutU32(bmp, 10, pixelOffset);
  PutU32(bmp, 18, texture.width);
  PutU32(bmp, 22, texture.height);
  return bmp;
}

Outcome ExportSelected(const TextureList& list, const ArchiveBytes& archive, Messages& messages) {
  if (list.RowCount() == 0) {
    messages.Inform("List Empty!");
    return Outcome::Completed();
  }
  try {
    const int skipped = ExportRows(list, archive, [&](int number) { return list.IsSelected(number); });
    messages.Inform(ClosingMessage("Textures extracted!", skipped));
  } catch (const FailureError& error) {
    return Outcome::Failed(error.what());
  }
  return Outcome::Completed();
}

Outcome ExportAll(const TextureList& list, const ArchiveBytes& archive, Messages& messages) {
  if (list.RowCount() == 0) {
    messages.Inform("List Empty!");
    return Outcome::Completed();
  }
  if (!messages.ConfirmOkCancel("Are you sure you want to Export All?")) return Outcome::Cancelled();
  if (list.RowCount() > kMaxExportAllRows) {
    return Outcome::Failed("All Textures can export at most " + std::to_string(kMaxExportAllRows) +
                           " rows; the list has " + std::to_string(list.RowCount()) +
                           ". Select the rows and use Selected Textures instead.");
  }
  try {
    const int skipped = ExportRows(list, archive, [](int) { return true; });
    messages.Inform(ClosingMessage("All files extracted!", skipped));
  } catch (const FailureError& error) {
    return Outcome::Failed(error.what());
  }
  return Outcome::Completed();
}

}  // namespace pluckor
