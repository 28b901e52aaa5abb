/*
 * Overwrites the alpha bytes of the selected rows' palettes directly in the archive file.
 * ChangePaletteAlpha first turns away values that are too large, then hands each selected row to
 * ChangeRow, which checks the palette's position, converts the text strictly and patches the file.
 * The first failure ends the run, and rows patched before it are not restored here.
 */
#include "texture/palette_alpha.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "texture/row_values.h"

namespace pluckor {
namespace {

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The value test: the hexadecimal digits at the start of the text, so that a
// text that begins with anything else reads as 0. Saturates rather than
// overflowing; anything above 255 is refused anyway.
std::int64_t LenientHexValue(const std::string& text) {
  std::int64_t value = 0;
  for (char c : text) {
    const std::optional<int> digit = HexDigit(c);
    if (!digit) break;
    // "80" goes from 8 to 8 * 16 + 0 = 128; the cap keeps a long run of digits from wrapping round
    // to a small value.
    value = std::min<std::int64_t>(value * 16 + *digit, std::numeric_limits<std::int32_t>::max());
  }
  return value;
}

// The strict conversion: the whole text, at least one digit, at most 0xFF.
std::uint8_t StrictAlphaByte(const std::string& text) {
  const std::int64_t value = LenientHexValue(text);
  const bool allDigits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return HexDigit(c); });
  if (!allDigits || value > 255) {
    throw FailureError({"", std::nullopt, "\"" + text + "\" is not a hexadecimal alpha value from 00 to FF"});
  }
  return static_cast<std::uint8_t>(value);
}

// Callers add up in 64 bits, so a sum too large for 32 bits arrives here intact and can be
// refused.
std::int64_t Checked32(std::int64_t value, const TextureRow& row) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    throw FailureError({"", std::nullopt, "row " + row.text + ": the palette's position overflows 32 bits"});
  }
  return value;
}

void ChangeRow(const TextureRow& row, const std::string& alphaText, const std::string& targetName) {
  const std::int64_t offset = RowValue(row, kOffset);
  const std::int64_t clutOffset = RowValue(row, kClutOffset);
  const std::int64_t colors = RowValue(row, kColors);
  const std::int64_t first = Checked32(offset + clutOffset + 8, row);
  // The palette's last byte: 16 colours take 64 bytes, from 8 to 71 past the two offsets.
  Checked32(offset + clutOffset + 4 * colors + 7, row);
  const std::uint8_t alpha = StrictAlphaByte(alphaText);
  // Placed after the checks, so a row without colours still has its position and the text checked.
  if (colors <= 0) return;
  file_access::PatchAt(targetName, first, 4 * colors, [alpha](ByteArray& palette) {
    for (std::size_t at = 3; at < palette.size(); at += 4) palette[at] = alpha;
  });
}

}  // namespace

Outcome ChangePaletteAlpha(const TextureList& list, const std::string& alphaText, const std::string& targetName,
                           Messages& messages) {
  if (list.RowCount() == 0) {
    messages.Inform("List Empty!");
    return Outcome::Completed();
  }
  // Stops "100" (256) before any row is touched. "8G" reads as 8 and passes, as does an empty
  // text; StrictAlphaByte refuses both at the first selected row.
  if (LenientHexValue(alphaText) > 255) return Outcome::Failed("Alpha value must be between 00 and FF");
  try {
    const int count = list.RowCount();
    for (int number = 1; number <= count; ++number) {
      if (list.IsSelected(number)) ChangeRow(list.Row(number), alphaText, targetName);
    }
  } catch (const FailureError& error) {
    return Outcome::Failed(std::string("Error!\n") + error.what());
  }
  messages.Inform("Alpha value of Selected Files changed to " + alphaText);
  return Outcome::Completed();
}

}  // namespace pluckor
