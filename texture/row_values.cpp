#include "texture/row_values.h"

#include <algorithm>
#include <charconv>

#include "archive/failure.h"

namespace pluckor {


std::int32_t RowValue(const TextureRow& row, SubItem item) {
  const std::string& text = row.SubItemText(item);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw FailureError({"", std::nullopt,
                        "row " + row.text + ": " + kColumnCaptions[item] + " \"" + text +
                            "\" is not a 32-bit decimal number"});
  }
  return value;
}

std::string BmpFileName(const std::string& rowText) {
  std::string name = rowText;
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
  return name + ".bmp";
}

}  // namespace pluckor
