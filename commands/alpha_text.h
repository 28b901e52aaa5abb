#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pluckor {

// The alpha box's text, read once, as the alpha change checks it.
struct AlphaText {
  // The value test: the hexadecimal digits at the start of the text, so that
  // a text that begins with anything else reads as 0. It saturates instead
  // of overflowing; anything above 0xFF is refused anyway.
  std::int64_t leadingValue = 0;
  // The strict conversion: the whole text as hexadecimal digits, at least
  // one, worth at most 0xFF; nothing for any other text.
  std::optional<std::uint8_t> byte;

  bool InRange() const { return leadingValue <= 0xFF; }
};

AlphaText ParseAlphaText(const std::string& text);

}  // namespace pluckor
