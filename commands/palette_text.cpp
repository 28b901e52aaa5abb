/*
 * Folds palette entry numbers into runs and builds phrases from them. NewColoursWords picks the
 * wording by whether colours were merged, and EntryList supplies the entry numbers.
 */
#include "commands/palette_text.h"

#include <algorithm>

#include "commands/command_text.h"

namespace pluckor {
namespace {

// "3" or "0-15"
std::string Run(int first, int last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

// Runs are found only in ascending entries: 0, 1, 2, 3, 7, 8 gives "entries 0-3, 7 and 8". An
// empty list would give the bare word "entries", so callers check for that first.
std::string EntryList(const std::vector<int>& entries) {
  std::vector<std::string> runs;
  for (std::size_t k = 0; k < entries.size();) {
    std::size_t end = k + 1;
    while (end < entries.size() && entries[end] == entries[end - 1] + 1) ++end;
    // Two neighbours read better one by one.
    if (end - k == 2) end = k + 1;
    runs.push_back(Run(entries[k], entries[end - 1]));
    k = end;
  }
  const bool one = runs.size() == 1 && entries.size() == 1;
  std::string text = one ? "entry " : "entries ";
  for (std::size_t r = 0; r < runs.size(); ++r) {
    text += (r == 0 ? "" : r + 1 == runs.size() ? " and " : ", ") + runs[r];
  }
  return text;
}

std::string NewColoursWords(const PaletteChange& change, int colors) {
  if (change.coloursMerged > 0) {
    // EntryList needs one ascending list, so recoloured 3 and added 0 are sorted together into
    // "entries 0 and 3".
    std::vector<int> changed = change.recoloured;
    changed.insert(changed.end(), change.added.begin(), change.added.end());
    std::sort(changed.begin(), changed.end());
    const std::string reduced = "reduced to " + std::to_string(colors) + " colours";
    return changed.empty() ? reduced : reduced + ", " + EntryList(changed) + " changed";
  }
  std::string words;
  if (!change.recoloured.empty()) words = EntryList(change.recoloured) + " recoloured";
  if (!change.added.empty()) {
    words += (words.empty() ? "" : ", ") + CountOf(change.added.size(), "colour", "colours") + " added in " +
             EntryList(change.added);
  }
  return words;
}

}  // namespace pluckor
