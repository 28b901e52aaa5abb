#pragma once

#include <array>
#include <cstdint>

namespace pluckor {

// The fixed distance that each section adds at the end of its route to the
// texture table, indexed by section number. Section 0 of CH.PAC takes the
// long route and has no delta.
constexpr int kChSectionCount = 68;
constexpr int kCh2SectionCount = 79;

extern const std::array<std::int32_t, kChSectionCount> ChTableOffsetDeltas;
extern const std::array<std::int32_t, kCh2SectionCount> Ch2TableOffsetDeltas;

}  // namespace pluckor
