#pragma once

#include <cstdint>

namespace pluckor {

// The console draws a palette entry with alpha 80 hex fully opaque, and
// higher values no differently; image files take FF hex as opaque. These
// convert between the two scales. Every archive alpha from 0 to 80 hex comes
// back unchanged from ArchiveAlpha(ShownAlpha(a)).
constexpr std::uint8_t kOpaqueArchiveAlpha = 0x80;

constexpr std::uint8_t ShownAlpha(std::uint8_t archive) {
  return archive >= kOpaqueArchiveAlpha ? 255 : static_cast<std::uint8_t>((archive * 255 + 64) / 128);
}

constexpr std::uint8_t ArchiveAlpha(std::uint8_t shown) {
  return static_cast<std::uint8_t>((shown * 128 + 127) / 255);
}

}  // namespace pluckor
