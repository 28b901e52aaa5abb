#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "archive/texture_list.h"
#include "texture/file_names.h"

// Pieces of the sentences that the commands end with.
namespace pluckor {

// "1 file", "3 files"
std::string CountOf(std::size_t count, const std::string& one, const std::string& many);

// The folder that the files of a command are written into and read from.
std::string WorkingFolder();

// "These rows share their name with another row, so their files are
// numbered: 0_face → 0_face~2.bmp", or nothing when none of `numbers` is.
std::string RenamedRowsLine(const TextureList& list, const RowFileNames& files, const std::vector<int>& numbers);

}  // namespace pluckor
