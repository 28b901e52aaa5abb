#pragma once

#include <string>
#include <vector>

#include "texture/imported_body.h"

// How the import's closing lines word what it did with a file's palette.
namespace pluckor {

// "entry 7", "entries 3 and 7", "entries 0-15 and 20"
std::string EntryList(const std::vector<int>& entries);

// "entry 7 recoloured", "2 colours added in entries 14 and 15", "reduced to
// 16 colours, entries 0 and 3 changed"; empty when no entry took a new colour.
std::string NewColoursWords(const PaletteChange& change, int colors);

}  // namespace pluckor
