#include "archive/journal_history.h"

#include "archive/archive_lock.h"
#include "archive/undo_journal.h"

namespace pluckor {

std::optional<JournalHistory> ReadJournalHistory(const std::string& archivePath) {
  const LockedArchive archive(archivePath, ArchiveAccess::kRead);
  const std::optional<journal::UndoJournal> journal =
      journal::UndoJournal::OpenIfPresent(archivePath, archive.Identity(), false);
  if (!journal) return std::nullopt;
  JournalHistory history;
  history.damage = journal->Damage();
  history.size = journal->Size();
  int number = 0;
  for (const journal::EntryHead& entry : journal->index().entries) {
    const bool finished = entry.status.state != journal::EntryState::kWriting &&
                          entry.status.state != journal::EntryState::kUndoingInterrupted;
    history.commands.push_back({++number, entry.command, entry.plannedRows,
                                finished ? entry.status.rowsWritten : entry.RowCount(), entry.beganNanoseconds,
                                entry.status.state});
  }
  return history;
}

}  // namespace pluckor
