/*
 * Copies exported BMP files back into the archive records they belong to. ImportSelected walks the
 * list by row number, starting at 1, and hands each selected row to ImportRow, which reads and
 * checks the file before RecordBody rearranges its bytes for the write. A FailureError from one
 * row ends the loop and becomes the returned Outcome, so later rows are not tried.
 */
#include "texture/bmp_import.h"

#include <cstdint>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "texture/bmp_header.h"
#include "texture/row_values.h"

namespace pluckor {
namespace {

constexpr std::uint8_t kImportedAlpha = 128;

// The bytes that follow the record's 64-byte header: the file's pixel bytes
// unchanged, then its palette turned from blue, green, red back into red,
// green, blue with the import's alpha.
ByteArray RecordBody(const ByteArray& bmp, std::int32_t colors) {
  // With 256 colours the palette ends at 54 + 1024 = 1078, where the pixels begin. ImportRow has
  // already checked that the file reaches this far.
  const std::int64_t paletteEnd = kBmpHeaderSize + 4 * std::int64_t{colors};
  ByteArray body(bmp.begin() + paletteEnd, bmp.end());
  body.reserve(body.size() + 4 * static_cast<std::size_t>(colors));
  for (std::int64_t k = kBmpHeaderSize; k < paletteEnd; k += 4) {
    // The entry's fourth byte in the file is dropped, not carried over.
    body.insert(body.end(), {bmp[k + 2], bmp[k + 1], bmp[k], kImportedAlpha});
  }
  return body;
}

void ImportRow(const TextureRow& row, const std::string& targetName) {
  const std::int32_t filesize = RowValue(row, kFilesize);
  const std::int32_t offset = RowValue(row, kOffset);
  const std::int32_t colors = RowValue(row, kColors);
  const std::string source = BmpFileName(row.text);

  // One open of the file serves both the checks of its length and the read.
  const ByteArray bmp = file_access::ReadWhole(source, [&](std::int64_t length) {
    // A record with Filesize 17472 needs a file of 17462 bytes. Widening first keeps the
    // subtraction from overflowing.
    const std::int64_t expected = std::int64_t{filesize} - 10;
    if (length != expected) {
      throw FailureError({"", std::nullopt,
                          "Import file is incorrect size\n" + source + " is " + std::to_string(length) +
                              " bytes long; its texture needs " + std::to_string(expected) + "."});
    }
    if (colors < 0 || kBmpHeaderSize + 4 * std::int64_t{colors} > length) {
      throw FailureError({source, std::nullopt,
                          "a file of " + std::to_string(length) + " bytes cannot hold a 54-byte header and " +
                              std::to_string(colors) + " palette entries"});
    }
    if (offset < 0) throw FailureError({targetName, offset, "row " + row.text + ": the record's offset is negative"});
  });
  // The body is Filesize - 64 bytes long, so header and body together fill exactly Filesize bytes.
  file_access::OverwriteAt(targetName, std::int64_t{offset} + kRecordHeaderSize, RecordBody(bmp, colors));
}

}  // namespace

Outcome ImportSelected(const TextureList& list, const std::string& targetName, Messages& messages) {
  if (!list.IsVisible()) return Outcome::Completed();
  try {
    const int count = list.RowCount();
    for (int number = 1; number <= count; ++number) {
      if (list.IsSelected(number)) ImportRow(list.Row(number), targetName);
    }
  } catch (const FailureError& error) {
    return Outcome::Failed(error.what());
  }
  messages.Inform("Files Imported Successfully!");
  return Outcome::Completed();
}

}  // namespace pluckor
