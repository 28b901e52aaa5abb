#include "texture/colour_mapping.h"

#include <libimagequant.h>

#include <algorithm>
#include <memory>
#include <set>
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
                   const std::vector<int>& pixelColour, std::span<const std::uint8_t> before, ColourMapping& mapping) {
  const std::size_t size = mapping.palette.size();
  std::vector<std::int64_t> votes(quantised.palette.size() * size, 0);  // [new colour * size + old entry]
  for (std::size_t k = 0; k < pixelColour.size(); ++k) {
    const int entry = before.empty() ? colours[static_cast<std::size_t>(pixelColour[k])].entry : before[k];
    if (entry < 0 || static_cast<std::size_t>(entry) >= size) continue;
    ++votes[quantised.indices[k] * size + static_cast<std::size_t>(entry)];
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

// Where the pixels go once the colours that stay are known.
class Placement {
 public:
  Placement(std::span<const Rgba> pixels, const std::vector<PictureColour>& colours,
            const std::vector<int>& pixelColour, const MappingHints& hints, const std::vector<Rgba>& palette)
      : pixels_(pixels), pixelColour_(pixelColour), hints_(hints), palette_(palette),
        pixelEntry_(pixels.size(), -1), users_(palette.size(), 0), usedBefore_(palette.size(), false),
        reserved_(palette.size(), false) {
    for (const std::uint8_t index : hints.before) {
      if (index < palette.size()) usedBefore_[index] = true;
    }
    for (const PictureColour& colour : colours) {
      if (colour.stays && colour.entry >= 0) reserved_[static_cast<std::size_t>(colour.entry)] = true;
    }
    for (std::size_t k = 0; k < pixels.size(); ++k) {
      const PictureColour& colour = colours[static_cast<std::size_t>(pixelColour[k])];
      if (!colour.stays || colour.entry < 0) continue;
      // Where several entries show the colour: the one the pixel had, then
      // the one its file gives it, then the lowest.
      int entry = colour.entry;
      if (!hints.before.empty() && EntryShows(palette, hints.before[k], pixels[k])) {
        entry = hints.before[k];
      } else if (!hints.file.empty() && EntryShows(palette, hints.file[k], pixels[k])) {
        entry = hints.file[k];
      }
      pixelEntry_[k] = entry;
      ++users_[static_cast<std::size_t>(entry)];
    }
  }

  // The entries free for new colours, best first: those the edit emptied,
  // then those no pixel used, then those that only held a second copy of a
  // colour (whose pixels then go to its first entry).
  std::vector<std::size_t> FreeEntries() const {
    std::vector<std::size_t> free;
    for (const int pass : {0, 1, 2}) {
      for (std::size_t e = 0; e < palette_.size(); ++e) {
        if (reserved_[e]) continue;
        const bool used = users_[e] > 0;
        if ((pass == 0 && !used && usedBefore_[e]) || (pass == 1 && !used && !usedBefore_[e]) || (pass == 2 && used)) {
          free.push_back(e);
        }
      }
    }
    return free;
  }

  // Puts each new colour that stays into an entry: first into an emptied
  // entry whose pixels it took most, so that a recolour keeps its entry,
  // then into the free entries in order.
  void PlaceNewColours(std::vector<PictureColour>& colours, ColourMapping& mapping) {
    const std::vector<std::size_t> free = FreeEntries();
    std::vector<bool> taken(palette_.size(), false);
    const std::size_t size = palette_.size();
    std::unordered_map<std::size_t, std::int64_t> votes;  // colour * size + emptied entry -> pixels
    for (std::size_t k = 0; k < pixels_.size() && !hints_.before.empty(); ++k) {
      const auto c = static_cast<std::size_t>(pixelColour_[k]);
      const std::size_t was = hints_.before[k];
      if (colours[c].stays && colours[c].entry < 0 && was < size && usedBefore_[was] && !reserved_[was] &&
          users_[was] == 0) {
        ++votes[c * size + was];
      }
    }
    // Most pixels first; of votes alike, the earlier colour and entry.
    std::vector<std::pair<std::size_t, std::int64_t>> ranked(votes.begin(), votes.end());
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    for (const auto& [vote, count] : ranked) {
      const std::size_t c = vote / size, entry = vote % size;
      if (colours[c].entry < 0 && !taken[entry]) Take(colours[c], entry, taken, mapping);
    }
    std::size_t next = 0;
    for (PictureColour& colour : colours) {
      if (!colour.stays || colour.entry >= 0) continue;
      while (taken[free[next]]) ++next;  // GiveWay left as many free entries as new colours
      Take(colour, free[next], taken, mapping);
    }
  }

  // Each pixel's entry: the one chosen for it, or its colour's, or for a
  // colour that gave way that of the nearest colour that stays.
  void WriteIndices(const std::vector<PictureColour>& colours, ByteArray& indices) const {
    std::vector<int> entryOf(colours.size());
    for (std::size_t c = 0; c < colours.size(); ++c) {
      entryOf[c] = colours[colours[c].stays ? c : NearestStaying(colours, colours[c].value)].entry;
    }
    for (std::size_t k = 0; k < pixels_.size(); ++k) {
      int entry = pixelEntry_[k];
      if (entry < 0 || released_.contains(static_cast<std::size_t>(entry))) {
        entry = entryOf[static_cast<std::size_t>(pixelColour_[k])];
      }
      indices[k] = static_cast<std::uint8_t>(entry);
    }
  }

 private:
  void Take(PictureColour& colour, std::size_t entry, std::vector<bool>& taken, ColourMapping& mapping) {
    taken[entry] = true;
    if (users_[entry] > 0) released_.insert(entry);
    colour.entry = static_cast<int>(entry);
    mapping.palette[entry] = colour.value;
    mapping.changed[entry] = colour.value != palette_[entry];
  }

  std::span<const Rgba> pixels_;
  const std::vector<int>& pixelColour_;
  const MappingHints& hints_;
  const std::vector<Rgba>& palette_;  // as it was given
  std::vector<int> pixelEntry_;       // for pixels of colours the palette holds
  std::vector<std::int64_t> users_;   // pixels on each entry among those
  std::vector<bool> usedBefore_;
  std::vector<bool> reserved_;        // the first entry of each colour that stays
  std::set<std::size_t> released_;    // second copies given to new colours
};

}  // namespace

bool EntryShows(std::span<const Rgba> palette, std::size_t entry, const Rgba& colour) {
  return entry < palette.size() && (palette[entry] == colour || (palette[entry].alpha == 0 && colour.alpha == 0));
}

ColourMapping MapToPalette(std::span<const Rgba> pixels, std::int64_t width, std::int64_t height,
                           std::vector<Rgba> palette, const MappingHints& hints) {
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
    TakeQuantised(quantised, colours, pixelColour, hints.before, mapping);
    return mapping;
  }
  if (colours.size() > room) mapping.coloursMerged = GiveWay(colours, room);

  const std::vector<Rgba> given = mapping.palette;
  Placement placement(pixels, colours, pixelColour, hints, given);
  placement.PlaceNewColours(colours, mapping);
  placement.WriteIndices(colours, mapping.indices);
  return mapping;
}

}  // namespace pluckor
