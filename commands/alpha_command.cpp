#include "commands/alpha_command.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "archive/failure.h"
#include "archive/in_place_write.h"
#include "commands/alpha_text.h"
#include "commands/command_rows.h"
#include "texture/record_bounds.h"
#include "texture/row_values.h"
#include "texture/texture_record.h"

namespace pluckor {
namespace {

const std::string kChangedMessage = "Alpha value of Selected Files changed to ";

void RequireWithin32Bits(std::int64_t value, const TextureRow& row) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    throw FailureError({"", std::nullopt, "row " + row.text + ": the palette's position overflows 32 bits"});
  }
}

// The row's palette with every alpha byte set, or nothing for a row without
// colours, which has nothing to write.
std::optional<RecordPatch> AlphaPatch(const TextureRow& row, std::uint8_t alpha, const ArchiveBytes& archive) {
  const std::int64_t offset = RowValue(row, kOffset);
  const std::int64_t clutOffset = RowValue(row, kClutOffset);
  const std::int64_t colors = RowValue(row, kColors);
  RequireWithin32Bits(offset + clutOffset + 8, row);
  RequireWithin32Bits(offset + clutOffset + 4 * colors + 7, row);
  if (colors <= 0) return std::nullopt;

  const std::int64_t first = clutOffset + 8;  // in the record
  RecordPatch patch{row.text, offset + first,
                    TextureRecord::ReadPart(archive, row, first, 4 * colors,
                                            "its palette of " + std::to_string(colors) + " colours at CLUT Offset " +
                                                std::to_string(clutOffset) + " does not lie inside its record (Offset " +
                                                std::to_string(offset) + ", Filesize " +
                                                row.SubItemText(kFilesize) + ")")};
  for (std::size_t at = 3; at < patch.bytes.size(); at += 4) patch.bytes[at] = alpha;
  return patch;
}

Outcome WriteAlpha(const TextureList& list, const std::string& alphaText, const AlphaText& alpha,
                   ArchiveBytes& archive, Messages& messages) {
  const std::vector<int> selected = SelectedRows(list);
  if (selected.empty()) return Outcome::Completed(kChangedMessage + alphaText, {"0 textures: select rows first"});
  if (!alpha.byte) {
    throw FailureError({"", std::nullopt, "\"" + alphaText + "\" is not a hexadecimal alpha value from 00 to FF"});
  }
  std::vector<RecordPatch> patches;
  std::vector<int> writing;
  for (const int number : selected) {
    if (std::optional<RecordPatch> patch = AlphaPatch(list.Row(number), *alpha.byte, archive)) {
      patches.push_back(std::move(*patch));
      writing.push_back(number);
    }
  }
  RequireRecordsApart(list, writing);

  InPlaceReport report;
  const auto progress = [&messages](int done, int total) { return messages.Progress(done, total); };
  const int written = WriteRecordPatches(archive, "alpha", patches, progress, &report);
  if (written < static_cast<int>(patches.size())) {
    return Outcome::Cancelled("Change Alpha stopped after " + std::to_string(written) + " of " +
                                  std::to_string(patches.size()) + " rows.",
                              {report.Describe(), "Undo takes back what was written."});
  }
  return Outcome::Completed(kChangedMessage + alphaText, {report.Describe()});
}

}  // namespace

Outcome ChangePaletteAlpha(const TextureList& list, const std::string& alphaText, ArchiveBytes& archive,
                           Messages& messages) {
  if (list.RowCount() == 0) return Outcome::Completed("List Empty!");
  const AlphaText alpha = ParseAlphaText(alphaText);
  if (!alpha.InRange()) return Outcome::Refused("Alpha value must be between 00 and FF");
  return RunCommand([&] { return WriteAlpha(list, alphaText, alpha, archive, messages); }, "Error!");
}

}  // namespace pluckor
