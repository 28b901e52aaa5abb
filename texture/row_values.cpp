/*
 * Parses a list column's text strictly as a decimal number.
 */
#include "texture/row_values.h"

#include <charconv>

#include "archive/failure.h"

namespace pluckor {

std::int32_t RowValue(const TextureRow& row, SubItem item) {
  const std::string& text = row.SubItemText(item);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first character that does not fit, so "12a" is caught by the end check; a
  // value beyond 32 bits sets the error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw FailureError({"", std::nullopt,
                        "row " + row.text + ": " + kColumnCaptions[item] + " \"" + text +
                            "\" is not a 32-bit decimal number"});
  }
  return value;
}

}  // namespace pluckor
