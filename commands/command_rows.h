#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive/texture_list.h"
#include "texture/file_names.h"
#include "commands/messages.h"

// What the export and the import share: the rows they visit and the lines of
// their closing messages.
namespace pluckor {

// The numbers of the selected rows, from 1, in list order.
std::vector<int> SelectedRows(const TextureList& list);

// Calls `visit` for each of `numbers` in turn, reporting Progress between
// rows. Returns false when the user stopped it before the last row.
bool VisitRows(const std::vector<int>& numbers, Messages& messages, const std::function<void(int number)>& visit);

// "1 file", "3 files"
std::string CountOf(std::size_t count, const std::string& one, const std::string& many);

// The folder that the files of a command are written into and read from.
std::string WorkingFolder();

// "These rows share their name with another row, so their files are
// numbered: 0_face → 0_face~2.bmp", or nothing when none of `numbers` is.
std::string RenamedRowsLine(const TextureList& list, const RowFileNames& files, const std::vector<int>& numbers);

}  // namespace pluckor
