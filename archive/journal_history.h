#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/journal_format.h"
#include "archive/journal_size.h"

namespace pluckor {

// One command that an undo journal holds, as a list of them shows it.
struct JournalCommand {
  int number = 0;  // from 1, in the order the commands ran
  std::string command;
  std::int64_t plannedRows = 0;
  // The rows it wrote: all of a finished command's; of one that did not
  // finish, those of the blocks it counted, which it may have reached.
  std::int64_t rows = 0;
  std::int64_t beganNanoseconds = 0;  // wall-clock time since 1970
  journal::EntryState state = journal::EntryState::kWriting;
};

struct JournalHistory {
  std::vector<JournalCommand> commands;  // the intact ones, before any damage
  std::optional<std::string> damage;     // "CH.PAC.undo is damaged at byte 2245 (entry 2 of 3, "alpha")"
  JournalSize size;
};

// The commands in the journal of the archive at `archivePath`, read under
// the archive's lock; nothing when there is no journal. Throws FailureError
// when the file is not a journal of this version.
std::optional<JournalHistory> ReadJournalHistory(const std::string& archivePath);

}  // namespace pluckor
