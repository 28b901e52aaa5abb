#include "texture/colour_mapping.h"

#include <libimagequant.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

namespace pluckor {
namespace {

std::uint32_t Packed(const Rgba& colour) {
  return colour.red | (std::uint32_t{colour.green} << 8) | (std::uint32_t{colour.blue} << 16) |
         (std::uint32_t{colour.alpha} << 24);
}

std::int64_t Distance(const Rgba& a, const Rgba& b) {
  const auto square = [](int d) { return std::int64_t{d} * d; };
  return square(a.red - b.red) + square(a.green - b.green) + square(a.blue - b.blue) + square(a.alpha - b.alpha);
}

// One colour of the picture.
struct PictureColour {
  Rgba value;
  std::int64_t pixels = 0;
  int entry = -1;      // the palette entry that holds it, or -1 for a new colour
  bool stays = true;   // false once it gave way to another colour
};

template <typename T, void (*Destroy)(T*)>
struct Releaser {
  void operator()(T* handle) const { Destroy(handle); }
};
using Attributes = std::unique_ptr<liq_attr, Releaser<liq_attr, liq_attr_destroy>>;
using Image = std::unique_ptr<liq_image, Releaser<liq_image, liq_image_destroy>>;
using Result = std::unique_ptr<liq_result, Releaser<liq_result, liq_result_destroy>>;

// The picture reduced to `size` colours by libimagequant, without dithering:
// its palette, and an index into it per pixel.
struct Quantised {
  std::vector<Rgba> palette;
  ByteArray indices;
};

Quantised Quantise(std::span<const Rgba> pixels, std::int64_t width, std::int64_t height, std::size_t size) {
  const auto refuse = [&](const std::string& why) {
    throw Refusal("holds more colours than the texture's " + std::to_string(size) +
                  " and could not be reduced to them (" + why + ")");
  };
  const Attributes attributes(liq_attr_create());
  if (!attributes) refuse("out of memory");
  liq_set_max_colors(attributes.get(), static_cast<int>(size));
  const Image image(
      liq_image_create_rgba(attributes.get(), pixels.data(), static_cast<int>(width), static_cast<int>(height), 0));
  if (!image) refuse("the picture is too large for the quantiser");
  liq_result* made = nullptr;
  const liq_error error = liq_image_quantize(image.get(), attributes.get(), &made);
  const Result result(made);
  if (error != LIQ_OK || !result) refuse("libimagequant error " + std::to_string(static_cast<int>(error)));
  liq_set_dithering_level(result.get(), 0.0f);
  Quantised quantised{{}, ByteArray(pixels.size())};
  if (liq_write_remapped_image(result.get(), image.get(), quantised.indices.data(), quantised.indices.size()) !=
      LIQ_OK) {
    refuse("the quantiser could not map the pixels");
  }
  const liq_palette* palette = liq_get_palette(result.get());
  for (unsigned i = 0; i < palette->count && i < size; ++i) {
    const liq_color& colour = palette->entries[i];
    quantised.palette.push_back({colour.r, colour.g, colour.b, colour.a});
  }
  return quantised;
}

// Lets the least-used colours give way until no more than `room` stay; a
// colour's pixels count for the nearest colour that stays after it. Returns
// how many gave way.
int GiveWay(std::vector<PictureColour>& colours, std::size_t room) {
  const std::size_t count = colours.size();
  std::vector<std::size_t> nearest(count);
  std::vector<std::int64_t> distance(count);
  const auto findNearest = [&](std::size_t a) {
    distance[a] = INT64_MAX;
    for (std::size_t b = 0; b < count; ++b) {
      if (b == a || !colours[b].stays) continue;
      if (const std::int64_t d = Distance(colours[a].value, colours[b].value); d < distance[a]) {
        distance[a] = d;
        nearest[a] = b;
      }
    }
  };
  for (std::size_t a = 0; a < count; ++a) findNearest(a);
  int gaveWay = 0;
  for (std::size_t standing = count; standing > room; --standing, ++gaveWay) {
    std::size_t pick = count;
    const auto key = [&](std::size_t a) {
      return std::tuple(colours[a].pixels, distance[a], colours[a].entry >= 0, a);
    };
    for (std::size_t a = 0; a < count; ++a) {
      if (colours[a].stays && (pick == count || key(a) < key(pick))) pick = a;
    }
    colours[pick].stays = false;
    colours[nearest[pick]].pixels += colours[pick].pixels;
    for (std::size_t a = 0; a < count; ++a) {
      if (colours[a].stays && nearest[a] == pick) findNearest(a);
    }
  }
  return gaveWay;
}

// The colour that stays nearest to `colour`.
std::size_t NearestStaying(const std::vector<PictureColour>& colours, const Rgba& colour) {
  std::size_t best = 0;
  std::int64_t bestDistance = INT64_MAX;
  for (std::size_t b = 0; b < colours.size(); ++b) {
    if (!colours[b].stays) continue;
    if (const std::int64_t d = Distance(colour, colours[b].value); d < bestDistance) {
      bestDistance = d;
      best = b;
    }
  }
  return best;
}

// Takes the quantiser's colours into the palette, each into the entry of
// the old colour whose pixels went to it most, so that as many pixels as can
// keep their index; the other colours go into the entries left.
void TakeQuantised(const Quantised& quantised, const std::vector<PictureColour>& colours,
                   const std::vector<int>& pixelColour, ColourMapping& mapping) {
  const std::size_t size = mapping.palette.size();
  std::vector<std::int64_t> votes(quantised.palette.size() * size, 0);  // [new colour * size + old entry]
  for (std::size_t k = 0; k < pixelColour.size(); ++k) {
    const int entry = colours[static_cast<std::size_t>(pixelColour[k])].entry;
    if (entry >= 0) ++votes[quantised.indices[k] * size + static_cast<std::size_t>(entry)];
  }
  std::vector<std::size_t> voted;
  for (std::size_t v = 0; v < votes.size(); ++v) {
    if (votes[v] > 0) voted.push_back(v);
  }
  std::stable_sort(voted.begin(), voted.end(), [&](std::size_t a, std::size_t b) { return votes[a] > votes[b]; });
  std::vector<int> entryOf(quantised.palette.size(), -1);
  std::vector<bool> taken(size, false);
  for (const std::size_t v : voted) {
    const std::size_t colour = v / size, entry = v % size;
    if (entryOf[colour] >= 0 || taken[entry]) continue;
    entryOf[colour] = static_cast<int>(entry);
    taken[entry] = true;
  }
  std::size_t free = 0;
  for (std::size_t c = 0; c < quantised.palette.size(); ++c) {
    if (entryOf[c] < 0) {
      while (taken[free]) ++free;
      entryOf[c] = static_cast<int>(free);
      taken[free] = true;
    }
    const auto entry = static_cast<std::size_t>(entryOf[c]);
    mapping.changed[entry] = quantised.palette[c] != mapping.palette[entry];
    mapping.palette[entry] = quantised.palette[c];
  }
  for (std::size_t k = 0; k < mapping.indices.size(); ++k) {
    mapping.indices[k] = static_cast<std::uint8_t>(entryOf[quantised.indices[k]]);
  }
}

}  // namespace

ColourMapping MapToPalette(std::span<const Rgba> pixels, std::int64_t width, std::int64_t height,
                           std::vector<Rgba> palette) {
  ColourMapping mapping;
  mapping.indices.resize(pixels.size());
  mapping.changed.assign(palette.size(), false);
  mapping.palette = std::move(palette);

  std::unordered_map<std::uint32_t, int> entryOf;
  int transparentEntry = -1;
  for (std::size_t i = 0; i < mapping.palette.size(); ++i) {
    entryOf.try_emplace(Packed(mapping.palette[i]), static_cast<int>(i));
    if (mapping.palette[i].alpha == 0 && transparentEntry < 0) transparentEntry = static_cast<int>(i);
  }

  // The picture's colours in the order they first appear: those an entry
  // holds once per entry, all fully transparent ones as one.
  std::vector<PictureColour> colours;
  std::vector<int> colourOfEntry(mapping.palette.size(), -1);
  std::unordered_map<std::uint32_t, int> colourOfPixel;  // by the pixel's packed colour
  int newTransparent = -1;
  std::vector<int> pixelColour(pixels.size());
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    const Rgba& colour = pixels[k];
    auto [known, fresh] = colourOfPixel.try_emplace(Packed(colour), -1);
    if (fresh) {
      int entry = -1;
      if (const auto held = entryOf.find(Packed(colour)); held != entryOf.end()) {
        entry = held->second;
      } else if (colour.alpha == 0 && transparentEntry >= 0) {
        entry = transparentEntry;
      }
      int& id = entry >= 0          ? colourOfEntry[static_cast<std::size_t>(entry)]
                : colour.alpha == 0 ? newTransparent
                                    : known->second;
      if (id < 0) {
        id = static_cast<int>(colours.size());
        const Rgba seen = entry >= 0 ? mapping.palette[static_cast<std::size_t>(entry)]
                          : colour.alpha == 0 ? Rgba{0, 0, 0, 0}
                                              : colour;
        colours.push_back({seen, 0, entry, true});
      }
      known->second = id;
    }
    pixelColour[k] = known->second;
    ++colours[static_cast<std::size_t>(known->second)].pixels;
  }

  const std::size_t room = mapping.palette.size();
  // Up to twice as many colours as entries is an edit, whose colours can be
  // compared pairwise; more is a repaint, for the quantiser.
  if (colours.size() > 2 * room) {
    const Quantised quantised = Quantise(pixels, width, height, room);
    mapping.coloursMerged = static_cast<int>(colours.size() - quantised.palette.size());
    TakeQuantised(quantised, colours, pixelColour, mapping);
    return mapping;
  }
  if (colours.size() > room) mapping.coloursMerged = GiveWay(colours, room);

  // Colours of old entries that stay keep them; the others are free for the
  // new colours that stay, in the order those first appear.
  std::vector<bool> held(mapping.palette.size(), false);
  for (const PictureColour& colour : colours) {
    if (colour.stays && colour.entry >= 0) held[static_cast<std::size_t>(colour.entry)] = true;
  }
  std::size_t free = 0;
  for (PictureColour& colour : colours) {
    if (!colour.stays || colour.entry >= 0) continue;
    while (held[free]) ++free;
    held[free] = true;
    colour.entry = static_cast<int>(free);
    mapping.palette[free] = colour.value;
    mapping.changed[free] = true;
  }
  std::vector<std::uint8_t> indexOf(colours.size());
  for (std::size_t c = 0; c < colours.size(); ++c) {
    const PictureColour& colour = colours[c];
    const std::size_t to = colour.stays ? c : NearestStaying(colours, colour.value);
    indexOf[c] = static_cast<std::uint8_t>(colours[to].entry);
  }
  for (std::size_t k = 0; k < pixels.size(); ++k)
    mapping.indices[k] = indexOf[static_cast<std::size_t>(pixelColour[k])];
  return mapping;
}

}  // namespace pluckor
