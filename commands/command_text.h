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

// The folder that the files of a command are written into and read from, as
// the messages name it: `folder` made absolute, or the working folder when
// `folder` is empty.
std::string FolderName(const std::string& folder);

// The path of file `name` in `folder`; `name` alone in the working folder.
std::string PathInFolder(const std::string& folder, const std::string& name);

// "These rows share their name with another row, so their files are
// numbered: 0_face → 0_face~2.bmp", or nothing when none of `numbers` is.
std::string RenamedRowsLine(const TextureList& list, const RowFileNames& files, const std::vector<int>& numbers);

}  // namespace pluckor
