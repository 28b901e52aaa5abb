#pragma once

#include <functional>
#include <vector>

#include "archive/texture_list.h"
#include "commands/messages.h"

// The rows a command acts on.
namespace pluckor {

// The numbers of every row of `list`, 1 to its row count.
std::vector<int> AllRows(const TextureList& list);

// Calls `visit` for each of `numbers` in turn, reporting Progress between
// rows. Returns false when the user stopped it before the last row.
bool VisitRows(const std::vector<int>& numbers, Messages& messages, const std::function<void(int number)>& visit);

}  // namespace pluckor
