#pragma once

#include <string>

#include "commands/outcome.h"

namespace pluckor {

// Takes back the last Import or Change Alpha on the archive `archiveName`
// that is not yet undone, from the archive's undo journal, and says which
// command and which rows were restored. Each run steps one command further
// back; with nothing left to undo the command fails.
Outcome UndoLastCommand(const std::string& archiveName);

}  // namespace pluckor
