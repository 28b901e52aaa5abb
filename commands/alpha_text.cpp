/*
 * Reads the typed alpha value in one pass that yields both the lenient leading value and the
 * strict byte.
 */
#include "commands/alpha_text.h"

#include <algorithm>
#include <limits>

namespace pluckor {
namespace {

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

}  // namespace

AlphaText ParseAlphaText(const std::string& text) {
  AlphaText alpha;
  std::size_t digits = 0;
  for (; digits < text.size(); ++digits) {
    const std::optional<int> digit = HexDigit(text[digits]);
    if (!digit) break;
    // "1F" gives 1 * 16 + 15 = 31. Capping at each digit keeps the next product inside 64 bits,
    // however long the text.
    alpha.leadingValue =
        std::min<std::int64_t>(alpha.leadingValue * 16 + *digit, std::numeric_limits<std::int32_t>::max());
  }
  // "1G" stops after one digit: leadingValue is 1, but byte stays empty.
  if (digits > 0 && digits == text.size() && alpha.InRange()) alpha.byte = static_cast<std::uint8_t>(alpha.leadingValue);
  return alpha;
}

}  // namespace pluckor
