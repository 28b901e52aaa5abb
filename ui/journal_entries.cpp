#include "ui/journal_entries.h"

#include "archive/failure.h"
#include "archive/undo_journal.h"
#include "commands/command_text.h"
#include "commands/outcome.h"

namespace pluckor {

JournalEntries JournalEntries::Read(const std::string& archiveName) {
  JournalEntries read;
  read.path = journal::JournalPath(archiveName);
  try {
    const std::optional<journal::UndoJournal> journal = journal::UndoJournal::OpenIfPresent(archiveName);
    if (!journal) return read;
    for (const journal::EntryHead& head : journal->index().entries) {
      Entry entry{head.command, {}};
      for (const journal::JournalRow& row : journal->reader().Rows(head)) entry.rows.push_back(row.text);
      read.entries.push_back(std::move(entry));
    }
    read.damage = journal->Damage();
    if (const auto& damage = journal->index().damage) read.commandsLostByCut = damage->entries - damage->entry + 1;
  } catch (const FailureError& error) {
    read.failure = FailureLine(error.failure());
  }
  return read;
}

std::string JournalEntries::CutQuestion() const {
  if (!damage) return path + " is not damaged: nothing would be cut.";
  const std::size_t kept = entries.size();
  return *damage + ".\nCut it there? " +
         CountOf(static_cast<std::size_t>(commandsLostByCut), "command", "commands") +
         " can no longer be undone; " + (kept == 0 ? "nothing before the damage is left to undo."
                                                    : CountOf(kept, "command", "commands") + " before it can be undone again.");
}

}  // namespace pluckor
