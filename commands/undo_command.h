#pragma once

#include <string>

#include "commands/outcome.h"

namespace pluckor {

// Takes back the last Import or Change Alpha on the archive `archiveName`
// that is not yet undone, from the archive's undo journal, and says which
// command and which rows were restored. Each run steps one command further
// back; with nothing left to undo the command fails.
Outcome UndoLastCommand(const std::string& archiveName);

// Takes back command `number` (from 1, as `history` numbers them) alone,
// when no later command wrote into its rows; the last command not yet
// undone goes as UndoLastCommand takes it.
Outcome UndoCommandNumber(const std::string& archiveName, int number);

// Cuts the undo journal of `archiveName` where it is damaged, and says how
// many commands can no longer be undone; the commands before the damage can
// be undone again. A journal without damage is left as it is.
Outcome CutDamagedUndoJournal(const std::string& archiveName);

}  // namespace pluckor
