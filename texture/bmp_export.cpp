/*
 * Turns texture records of an archive into BMP files. ExportSelected and ExportAll both drive
 * ExportRows, which walks the list by row number from 1, picks a header template for the row's
 * colour count and writes what BuildExportedBmp assembles. Wanted rows with a colour count other
 * than 256 or 16 are only counted, for the closing message. A FailureError during the walk ends it
 * and becomes a failed outcome, while files written before it stay.
 */
#include "texture/bmp_export.h"

#include <algorithm>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "texture/bmp_header.h"
#include "texture/row_values.h"

namespace pluckor {
namespace {

void PutU32(ByteArray& bytes, std::size_t at, std::int64_t value) {
  // Little-endian, low 32 bits only: 126 becomes 7E 00 00 00.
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
    const std::int32_t colors = RowValue(row, kColors);
    // Tested before templates.For, which dereferences this name without checking it.
    if (!HeaderTemplateName(colors)) {
      ++skipped;
      continue;
    }
    const ByteArray& headerTemplate = templates.For(colors);
    // The BMP is built in full before WriteNew runs, so a record that throws leaves no file of its
    // own.
    file_access::WriteNew(BmpFileName(row.text), BuildExportedBmp(TextureRecord::Read(archive, row), headerTemplate));
  }
  return skipped;
}

}  // namespace

ByteArray BuildExportedBmp(const TextureRecord& record, const ByteArray& headerTemplate) {
  const TexturePlacement& texture = record.placement();
  const std::span<const std::uint8_t> palette = record.BodyPalette();
  const std::span<const std::uint8_t> pixels = record.BodyPixels();
  // The template must hold at least kBmpHeaderSize bytes; LoadTemplate refuses a shorter file.
  ByteArray bmp(headerTemplate.begin(), headerTemplate.begin() + kBmpHeaderSize);
  bmp.reserve(static_cast<std::size_t>(texture.filesize - 10));
  for (std::size_t entry = 0; entry < palette.size(); entry += 4) {
    // Swaps the first and third byte: 10 20 30 40 becomes 30 20 10 40. Entries are four bytes, so
    // the palette size must be a multiple of 4.
    bmp.insert(bmp.end(), {palette[entry + 2], palette[entry + 1], palette[entry], palette[entry + 3]});
  }
  bmp.insert(bmp.end(), pixels.begin(), pixels.end());

  // For a 4 x 4 texture of 16 colours in a 136-byte record, the length is 126 and the pixels start
  // at 54 + 64 = 118.
  PutU32(bmp, 2, texture.filesize - 10);
  PutU32(bmp, 10, kBmpHeaderSize + static_cast<std::int64_t>(palette.size()));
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
  // Checked after the question but before ExportRows, so a refused list of 32767 rows writes
  // nothing.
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
