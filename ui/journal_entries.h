#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/journal_history.h"

namespace pluckor {

// What the undo journal of an archive holds, read for the window's panels
// and questions: its commands in the order they ran, and where it is
// damaged. Reading never changes the journal.
struct JournalEntries {
  std::string path;
  std::vector<JournalCommand> commands;  // the intact ones, oldest first
  // "CH.PAC.undo is damaged at byte 2245 (entry 2 of 3, "alpha")", and how
  // many commands a cut there loses.
  std::optional<std::string> damage;
  int commandsLostByCut = 0;
  // Why the journal could not be read; empty when it could, or when there
  // is none.
  std::string failure;

  static JournalEntries Read(const std::string& archiveName);
  // The question before a cut: what it loses and what it keeps.
  std::string CutQuestion() const;
};

}  // namespace pluckor
