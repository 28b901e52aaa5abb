#include "archive/undo.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "archive/archive_lock.h"
#include "archive/failure.h"
#include "archive/journal_restore.h"
#include "archive/undo_journal.h"

namespace pluckor {
namespace {

using journal::EntryHead;
using journal::EntryState;
using journal::RowHolds;
using journal::UndoJournal;

const char* const kKept = "nothing undone; the journal is kept";

std::string Quoted(const std::string& command) { return "\"" + command + "\""; }

std::string Describe(const journal::ArchiveStamp& stamp) {
  return "device " + std::to_string(stamp.device) + ", inode " + std::to_string(stamp.inode) + ", " +
         std::to_string(stamp.size) + " bytes";
}

UndoJournal OpenJournal(const std::string& archivePath) {
  std::optional<UndoJournal> journal = UndoJournal::OpenIfPresent(archivePath);
  if (!journal) {
    throw FailureError({archivePath, std::nullopt,
                        "nothing to undo: there is no undo journal " + journal::JournalPath(archivePath)});
  }
  return std::move(*journal);
}

// Undo writes only into the file that the command wrote into.
void RequireSameArchive(const LockedArchive& archive, const EntryHead& entry) {
  const FileIdentity now = archive.Identity();
  const journal::ArchiveStamp stamp{now.device, now.inode, now.size};
  if (stamp == entry.archive) return;
  throw FailureError({archive.path(), std::nullopt,
                      "is not the file that " + Quoted(entry.command) + " wrote into (that was " +
                          Describe(entry.archive) + "; this is " + Describe(stamp) + "): " + kKept});
}

// How many rows may hold neither the old nor the new bytes: the row a
// command was writing when it stopped, and the one an undo was putting back.
int HalfDoneAllowed(EntryState state) {
  switch (state) {
    case EntryState::kFinished:
      return 0;
    case EntryState::kWriting:
    case EntryState::kUndoing:
      return 1;
    case EntryState::kUndoingInterrupted:
      return 2;
  }
  return 0;
}

void RequireRowsAsWritten(const std::string& archivePath, const EntryHead& entry,
                          const std::vector<journal::JournalRow>& rows, const std::vector<RowHolds>& holds) {
  const int halfDoneAllowed = HalfDoneAllowed(entry.status.state);
  int halfDone = 0;
  for (std::size_t k = 0; k < holds.size(); ++k) {
    if (holds[k] != RowHolds::kNeither || ++halfDone <= halfDoneAllowed) continue;
    throw FailureError({archivePath, rows[k].offset,
                        "row " + rows[k].text + ": its bytes are neither those that " + Quoted(entry.command) +
                            " wrote nor those it replaced, so something else has written there since; "
                            "nothing was restored"});
  }
  // A finished command wrote every row; when each row it changed holds its
  // old bytes, this is a copy from before it, or it was undone some other way.
  if (entry.status.state != EntryState::kFinished) return;
  const bool anyOld = std::find(holds.begin(), holds.end(), RowHolds::kOldBytes) != holds.end();
  const bool anyNew = std::find(holds.begin(), holds.end(), RowHolds::kNewBytes) != holds.end();
  if (anyOld && !anyNew && halfDone == 0) {
    throw FailureError({archivePath, std::nullopt,
                        "already holds the bytes that " + Quoted(entry.command) + " replaced: " + kKept});
  }
}

JournalLeft Emptied(const UndoJournal& journal, bool removed) {
  if (removed) return {JournalLeft::State::kRemoved, journal.Size(), {}};
  return {JournalLeft::State::kLeftEmpty, journal.Size(), std::strerror(errno)};
}

// What the journal holds now; one that holds no command is removed, or
// left empty where its folder refuses.
JournalLeft WhatIsLeft(UndoJournal& journal) {
  if (!journal.index().entries.empty()) return {JournalLeft::State::kCommands, journal.Size(), {}};
  return Emptied(journal, journal.RemoveIfEmpty());
}

// What is left once the last entry is dropped. A journal whose entry cannot
// be cut stays marked as undoing, so the next undo finds the bytes in place
// and drops it then.
JournalLeft DropUndone(UndoJournal& journal) {
  try {
    switch (journal.DropLast()) {
      case UndoJournal::Dropped::kEntryCut:
        return {JournalLeft::State::kCommands, journal.Size(), {}};
      case UndoJournal::Dropped::kFileRemoved:
        return Emptied(journal, true);
      case UndoJournal::Dropped::kLeftEmpty:
        return Emptied(journal, false);
    }
  } catch (const FailureError& error) {
    return {JournalLeft::State::kMarkedUndone, journal.Size(), error.what()};
  }
  return {};
}

}  // namespace

UndoneCommand RestoreLastCommand(const std::string& archivePath) {
  const LockedArchive archive(archivePath);
  UndoJournal journal = OpenJournal(archivePath);
  journal.RequireUndamaged("nothing undone; the file is kept");
  UndoneCommand undone;
  if (std::optional<std::string> torn = journal.DropTornTail()) {
    undone.notices.push_back(std::move(*torn));
    undone.tornEndOnly = true;
    undone.journalLeft = WhatIsLeft(journal);
    return undone;
  }
  if (journal.index().entries.empty()) {
    const std::string what = journal.path() + (journal.RemoveIfEmpty() ? " held no command and was removed" : " holds no command");
    throw FailureError({archivePath, std::nullopt, "nothing to undo: " + what});
  }

  EntryHead& entry = journal.LastEntry();
  RequireSameArchive(archive, entry);
  std::vector<journal::JournalRow> rows = journal.reader().Rows(entry);
  // A command stopped by the user wrote its first rows and never reached the
  // rest, which may hold anything by now.
  if (entry.status.state != EntryState::kWriting && entry.status.state != EntryState::kUndoingInterrupted) {
    rows.resize(static_cast<std::size_t>(std::min<std::int64_t>(entry.status.rowsWritten, entry.RowCount())));
  }
  const std::vector<RowHolds> holds = journal::CompareRows(archive, journal.reader(), rows);
  RequireRowsAsWritten(archivePath, entry, rows, holds);

  // Marked first, so that an undo cut short is finished by the next one even
  // with a row half put back.
  const EntryState was = entry.status.state;
  const bool interrupted = was == EntryState::kWriting || was == EntryState::kUndoingInterrupted;
  journal.SetStatus(entry, {interrupted ? EntryState::kUndoingInterrupted : EntryState::kUndoing, entry.status.blocks,
                            static_cast<std::int64_t>(rows.size())});
  journal::PutBackOldBytes(archive, journal.reader(), rows, holds);

  undone.command = entry.command;
  undone.interrupted = was == EntryState::kWriting;
  undone.resumed = was == EntryState::kUndoing || was == EntryState::kUndoingInterrupted;
  undone.rows.reserve(rows.size());
  for (journal::JournalRow& row : rows) undone.rows.push_back(std::move(row.text));
  undone.journalLeft = DropUndone(journal);
  return undone;
}

CutJournal CutDamagedJournal(const std::string& archivePath) {
  const LockedArchive archive(archivePath);
  UndoJournal journal = OpenJournal(archivePath);
  CutJournal cut;
  if (std::optional<std::string> damage = journal.Damage()) {
    cut.wasDamaged = true;
    cut.damage = std::move(*damage);
    cut.commandsLost = journal.CutAtDamage();
  }
  cut.journalLeft = WhatIsLeft(journal);
  return cut;
}

}  // namespace pluckor
