#include "texture/colour_mapping.h"

#include <libimagequant.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace pluckor {
namespace {

std::uint32_t Packed(const Rgba& colour) {
  return colour.red | (std::uint32_t{colour.green} << 8) | (std::uint32_t{colour.blue} << 16) |
         (std::uint32_t{colour.alpha} << 24);
}

template <typename T, void (*Destroy)(T*)>
struct Releaser {
  void operator()(T* handle) const { Destroy(handle); }
};
using Attributes = std::unique_ptr<liq_attr, Releaser<liq_attr, liq_attr_destroy>>;
using Image = std::unique_ptr<liq_image, Releaser<liq_image, liq_image_destroy>>;
using Result = std::unique_ptr<liq_result, Releaser<liq_result, liq_result_destroy>>;

// Reduces the picture to the palette's size and takes the quantiser's
// palette in place of the texture's.
void Quantise(std::span<const Rgba> pixels, std::int64_t width, std::int64_t height, ColourMapping& mapping) {
  const auto refuse = [&](const std::string& why) {
    throw Refusal("holds more colours than the texture's " + std::to_string(mapping.palette.size()) +
                  " and could not be reduced to them (" + why + ")");
  };
  const Attributes attributes(liq_attr_create());
  if (!attributes) refuse("out of memory");
  liq_set_max_colors(attributes.get(), static_cast<int>(mapping.palette.size()));
  const Image image(
      liq_image_create_rgba(attributes.get(), pixels.data(), static_cast<int>(width), static_cast<int>(height), 0));
  if (!image) refuse("the picture is too large for the quantiser");
  liq_result* made = nullptr;
  const liq_error error = liq_image_quantize(image.get(), attributes.get(), &made);
  const Result result(made);
  if (error != LIQ_OK || !result) refuse("libimagequant error " + std::to_string(static_cast<int>(error)));
  liq_set_dithering_level(result.get(), 0.0f);
  if (liq_write_remapped_image(result.get(), image.get(), mapping.indices.data(), mapping.indices.size()) != LIQ_OK) {
    refuse("the quantiser could not map the pixels");
  }
  const liq_palette* palette = liq_get_palette(result.get());
  for (unsigned i = 0; i < palette->count && i < mapping.palette.size(); ++i) {
    const liq_color& colour = palette->entries[i];
    const Rgba entry{colour.r, colour.g, colour.b, colour.a};
    mapping.changed[i] = entry != mapping.palette[i];
    mapping.palette[i] = entry;
  }
  mapping.quantised = true;
}

}  // namespace

ColourMapping MapToPalette(std::span<const Rgba> pixels, std::int64_t width, std::int64_t height,
                           std::vector<Rgba> palette) {
  ColourMapping mapping;
  mapping.indices.resize(pixels.size());
  mapping.changed.assign(palette.size(), false);
  mapping.palette = std::move(palette);

  std::unordered_map<std::uint32_t, std::uint8_t> entryOf;
  int transparentEntry = -1;
  for (std::size_t i = 0; i < mapping.palette.size(); ++i) {
    entryOf.try_emplace(Packed(mapping.palette[i]), static_cast<std::uint8_t>(i));
    if (mapping.palette[i].alpha == 0 && transparentEntry < 0) transparentEntry = static_cast<int>(i);
  }

  // Colours that no entry holds, in the order they first appear; all fully
  // transparent ones count as one.
  std::vector<Rgba> newColours;
  std::unordered_map<std::uint32_t, std::size_t> newColourOf;
  std::vector<std::pair<std::size_t, std::size_t>> unmatched;  // pixel, new colour
  std::vector<bool> used(mapping.palette.size(), false);
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    const Rgba& colour = pixels[k];
    if (const auto entry = entryOf.find(Packed(colour)); entry != entryOf.end()) {
      mapping.indices[k] = entry->second;
    } else if (colour.alpha == 0 && transparentEntry >= 0) {
      mapping.indices[k] = static_cast<std::uint8_t>(transparentEntry);
    } else {
      const Rgba seen = colour.alpha == 0 ? Rgba{0, 0, 0, 0} : colour;
      const auto [added, fresh] = newColourOf.try_emplace(Packed(seen), newColours.size());
      if (fresh) newColours.push_back(seen);
      unmatched.emplace_back(k, added->second);
      continue;
    }
    used[mapping.indices[k]] = true;
  }
  if (newColours.empty()) return mapping;

  std::vector<std::uint8_t> freeEntries;
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (!used[i]) freeEntries.push_back(static_cast<std::uint8_t>(i));
  }
  if (newColours.size() > freeEntries.size()) {
    Quantise(pixels, width, height, mapping);
    return mapping;
  }
  for (std::size_t c = 0; c < newColours.size(); ++c) {
    mapping.palette[freeEntries[c]] = newColours[c];
    mapping.changed[freeEntries[c]] = true;
  }
  for (const auto& [pixel, colour] : unmatched) mapping.indices[pixel] = freeEntries[colour];
  return mapping;
}

}  // namespace pluckor
