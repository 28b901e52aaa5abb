#include "archive/undo.h"

#include <algorithm>
#include <optional>

#include "archive/archive_lock.h"
#include "archive/failure.h"
#include "archive/journal_restore.h"
#include "archive/undo_journal.h"

namespace pluckor {
namespace {

using journal::EntryState;
using journal::RowHolds;

// A finished command wrote every row whole; one that stopped may have left
// the row it was writing half done.
void RequireRowsAsWritten(const std::string& archivePath, const journal::JournalEntry& entry,
                          const std::vector<RowHolds>& holds) {
  const int halfDoneAllowed = entry.head.state == EntryState::kFinished ? 0 : 1;
  int halfDone = 0;
  for (std::size_t k = 0; k < holds.size(); ++k) {
    if (holds[k] != RowHolds::kNeither || ++halfDone <= halfDoneAllowed) continue;
    const journal::JournalRow& row = entry.rows[k];
    throw FailureError({archivePath, row.offset,
                        "row " + row.text + ": its bytes are neither those that \"" + entry.command +
                            "\" wrote nor those it replaced, so something else has written there since; "
                            "nothing was restored"});
  }
}

}  // namespace

UndoneCommand RestoreLastCommand(const std::string& archivePath) {
  const LockedArchive archive(archivePath);
  std::optional<journal::UndoJournal> journal = journal::UndoJournal::OpenIfPresent(archivePath);
  if (!journal) {
    throw FailureError({archivePath, std::nullopt,
                        "nothing to undo: there is no undo journal " + journal::JournalPath(archivePath)});
  }
  UndoneCommand undone;
  if (std::optional<std::string> torn = journal->DropTornTail()) undone.notices.push_back(std::move(*torn));
  if (journal->index().entries.empty()) {
    throw FailureError({archivePath, std::nullopt, "nothing to undo: " + journal->path() + " holds no command"});
  }

  journal::EntryHead head = journal->index().entries.back();
  journal::JournalEntry entry;
  try {
    entry = journal->reader().Read(head);
  } catch (const FailureError& error) {
    journal->DropLast();
    throw FailureError({error.failure().file, error.failure().position,
                        error.failure().reason + ". It was dropped; Undo again steps further back"});
  }
  // A command stopped by the user wrote its first rows and never reached the
  // rest, which may hold anything by now. Only an interrupted command leaves
  // the count at 0, and then any of its rows may have been written.
  if (head.state != EntryState::kWriting && head.rowsWritten > 0 &&
      head.rowsWritten < static_cast<std::int64_t>(entry.rows.size())) {
    entry.rows.resize(static_cast<std::size_t>(head.rowsWritten));
  }
  const std::vector<RowHolds> holds = journal::CompareRows(archive, journal->reader(), entry);
  RequireRowsAsWritten(archivePath, entry, holds);

  // Marked first, so that an undo cut short is finished by the next one even
  // with a row half put back.
  journal->SetState(head, EntryState::kUndoing, head.rowsWritten);
  journal::PutBackOldBytes(archive, journal->reader(), entry, holds);
  journal->DropLast();

  undone.command = entry.command;
  undone.interrupted = entry.head.state == EntryState::kWriting;
  undone.resumed = entry.head.state == EntryState::kUndoing;
  undone.rows.reserve(entry.rows.size());
  for (journal::JournalRow& row : entry.rows) undone.rows.push_back(std::move(row.text));
  undone.journalLeft = journal->index().entries.empty()
                           ? journal->path() + " removed: nothing is left to undo"
                           : journal->Summary();
  return undone;
}

}  // namespace pluckor
