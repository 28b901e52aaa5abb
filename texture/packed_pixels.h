#pragma once

#include <cstdint>

// 16-colour pixels, two to a byte with the left one in the high nibble, as
// the archive's records, BMP rows and 4-bit PNG rows all hold them.
namespace pluckor {

constexpr std::uint8_t HighNibble(std::uint8_t pair) { return pair >> 4; }
constexpr std::uint8_t LowNibble(std::uint8_t pair) { return pair & 0x0F; }

// The index of column `x` of a row of packed pixels.
constexpr std::uint8_t PackedIndex(const std::uint8_t* row, std::int64_t x) {
  return x % 2 == 0 ? HighNibble(row[x / 2]) : LowNibble(row[x / 2]);
}

// Puts `index` (below 16) into column `x`, keeping the other pixel of its byte.
constexpr void SetPackedIndex(std::uint8_t* row, std::int64_t x, std::uint8_t index) {
  std::uint8_t& pair = row[x / 2];
  pair = x % 2 == 0 ? static_cast<std::uint8_t>((index << 4) | LowNibble(pair))
                    : static_cast<std::uint8_t>((pair & 0xF0) | index);
}

}  // namespace pluckor
