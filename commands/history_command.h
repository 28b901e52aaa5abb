#pragma once

#include <string>

#include "archive/journal_format.h"
#include "commands/list_command.h"

namespace pluckor {

// pluckor-cli history: the commands that the undo journal of `archiveName`
// holds, oldest first, one tab-separated line each: number, command, rows,
// the time it began (UTC) and its state (finished, interrupted, undoing or
// undone):
// "2\talpha\t3\t2027-01-02T10:51:07Z\tfinished\n". No journal lists nothing;
// a damaged one lists the commands before the damage and fails naming it.
ListedText JournalHistoryText(const std::string& archiveName);

// "finished", "interrupted", "undoing" or "undone".
const char* JournalStateName(journal::EntryState state);

}  // namespace pluckor
