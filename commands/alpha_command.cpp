/*
 * Rewrites the alpha bytes of the selected rows' palettes in place, in two phases: plan, then
 * write. ChangePaletteAlpha settles an empty list and an out-of-range value first, then runs
 * WriteAlpha, which turns each row into a planned write through PalettePlace. A row that cannot be
 * written throws FailureError during planning, so the plan must be complete before WriteInPlace is
 * called.
 */
#include "commands/alpha_command.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "archive/failure.h"
#include "archive/in_place_write.h"
#include "commands/alpha_text.h"
#include "commands/command_rows.h"
#include "commands/journal_text.h"
#include "texture/record_bounds.h"

namespace pluckor {
namespace {

const std::string kChangedMessage = "Alpha value of Selected Files changed to ";

void RequireWithin32Bits(std::int64_t value, const TextureRow& row) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    throw FailureError({"", std::nullopt, "row " + row.text + ": the palette's position overflows 32 bits"});
  }
}

// Where the row's palette lies, or nothing for a row without colours, which
// has nothing to write. The palette must lie inside the row's record.
std::optional<PlannedWrite> PalettePlace(const TextureRow& row, const ArchiveBytes& archive) {
  // Held in 64 bits so that the sums below can pass the 32-bit limits and be caught.
  const std::int64_t offset = row.offset;
  const std::int64_t filesize = row.filesize;
  const std::int64_t clutOffset = row.clutOffset;
  const std::int64_t colors = row.colors;
  RequireWithin32Bits(offset + clutOffset + 8, row);
  // The palette's last byte: 8 + 4 * colors - 1. Both position checks come before the colour test,
  // so a row without colours is still refused when its position overflows.
  RequireWithin32Bits(offset + clutOffset + 4 * colors + 7, row);
  if (colors <= 0) return std::nullopt;

  if (!RangeFits(offset, filesize, archive.size())) {
    throw FailureError({archive.name, offset,
                        "row " + row.text + ": the record of " + std::to_string(filesize) +
                            " bytes lies outside the archive (length " + std::to_string(archive.size()) + ")"});
  }
  // With CLUT Offset 64 and 256 colours the palette starts at 72 and takes 1024 bytes, so the
  // record needs a Filesize of at least 1096.
  const std::int64_t first = clutOffset + 8;  // in the record
  if (!RangeFits(first, 4 * colors, filesize)) {
    throw FailureError({archive.name, offset + first,
                        "row " + row.text + ": its palette of " + std::to_string(colors) + " colours at CLUT Offset " +
                            std::to_string(clutOffset) + " does not lie inside its record (Offset " +
                            std::to_string(offset) + ", Filesize " + std::to_string(filesize) + ")"});
  }
  return PlannedWrite{row.text, offset + first, 4 * colors};
}

Outcome WriteAlpha(const TextureList& list, const std::vector<int>& selected, const std::string& alphaText,
                   const AlphaText& alpha, ArchiveBytes& archive, Messages& messages) {
  if (selected.empty()) return Outcome::Completed(kChangedMessage + alphaText, {"0 textures: select rows first"});
  // The range test lets through text such as "80x", whose leading digits read as 0x80; the strict
  // conversion stops it here.
  if (!alpha.byte) {
    throw FailureError({"", std::nullopt, "\"" + alphaText + "\" is not a hexadecimal alpha value from 00 to FF"});
  }
  // Refused once here, before any row, when the archive changed on disk.
  archive.RequireUnchanged();
  std::vector<PlannedWrite> plan;
  // Holds the row numbers behind `plan`, in the same order; rows without colours are in neither,
  // so they take no part in the overlap check.
  std::vector<int> writing;
  for (const int number : selected) {
    if (std::optional<PlannedWrite> place = PalettePlace(list.Row(number), archive)) {
      plan.push_back(std::move(*place));
      writing.push_back(number);
    }
  }
  RequireRecordsApart(list, writing);

  // Each palette is read once, under the lock, and written back with every
  // alpha byte set.
  const std::uint8_t value = *alpha.byte;
  const auto setAlpha = [value](std::size_t, std::span<const std::uint8_t> old, std::span<std::uint8_t> out) {
    std::copy(old.begin(), old.end(), out.begin());
    // Entries are four bytes with alpha last: two colours make 8 bytes, of which 3 and 7 are set
    // and the rest keep their old values.
    for (std::size_t at = 3; at < out.size(); at += 4) out[at] = value;
  };
  InPlaceReport report;
  const auto progress = [&messages](int done, int total) { return messages.Progress(done, total); };
  const int written = WriteInPlace(archive, "alpha", plan, setAlpha, progress, &report);
  // Fewer writes than planned means the command stopped early; an empty plan gives 0 of 0 and
  // counts as completed.
  if (written < static_cast<int>(plan.size())) {
    std::vector<std::string> notes = InPlaceLines(report, archive.name);
    notes.push_back("Undo takes back what was written.");
    return Outcome::Cancelled(
        "Change Alpha stopped after " + std::to_string(written) + " of " + std::to_string(plan.size()) + " rows.",
        notes);
  }
  return Outcome::Completed(kChangedMessage + alphaText, InPlaceLines(report, archive.name));
}

}  // namespace

Outcome ChangePaletteAlpha(const TextureList& list, const std::vector<int>& rows, const std::string& alphaText,
                           ArchiveBytes& archive, Messages& messages) {
  if (list.RowCount() == 0) return Outcome::Completed("List Empty!");
  const AlphaText alpha = ParseAlphaText(alphaText);
  // "1FF" reads as 511 and is refused here, before any row is looked at.
  if (!alpha.InRange()) return Outcome::Refused("Alpha value must be between 00 and FF");
  return RunCommand([&] { return WriteAlpha(list, rows, alphaText, alpha, archive, messages); }, "Error!");
}

}  // namespace pluckor
