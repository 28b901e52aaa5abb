#include "archive/undo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>
#include <optional>

#include "archive/archive_lock.h"
#include "archive/failure.h"
#include "archive/journal_restore.h"
#include "archive/system_calls.h"
#include "archive/undo_journal.h"

namespace pluckor {
namespace {

using journal::EntryHead;
using journal::EntryState;
using journal::RowHolds;
using journal::UndoJournal;

const char* const kKept = "nothing undone; the journal is kept";

std::string Quoted(const std::string& command) { return "\"" + command + "\""; }

std::string Describe(std::uint64_t device, std::uint64_t inode, std::int64_t size) {
  return "device " + std::to_string(device) + ", inode " + std::to_string(inode) + ", " + std::to_string(size) +
         " bytes";
}

FailureError NoJournal(const std::string& archivePath) {
  return FailureError(
      {archivePath, std::nullopt, "nothing to undo: there is no undo journal " + journal::JournalPath(archivePath)});
}

// Looked for before the archive is opened for writing, so that an archive
// that cannot be written (on a read-only medium) and has no journal is told
// that there is nothing to undo.
void RequireJournalPresent(const std::string& archivePath) {
  FileStatus status;
  if (System().StatusOf(journal::JournalPath(archivePath), false, &status) != 0 && errno == ENOENT) {
    throw NoJournal(archivePath);
  }
}

UndoJournal OpenJournal(const LockedArchive& archive) {
  std::optional<UndoJournal> journal = UndoJournal::OpenIfPresent(archive.path(), archive.Identity());
  if (!journal) throw NoJournal(archive.path());
  return std::move(*journal);
}

// Undo writes only into the file that the command wrote into.
void RequireSameArchive(const LockedArchive& archive, const EntryHead& entry) {
  const FileIdentity now = archive.Identity();
  if (entry.archive.SameFile(now)) return;
  const journal::ArchiveStamp& then = entry.archive;
  throw FailureError({archive.path(), std::nullopt,
                      "is not the file that " + Quoted(entry.command) + " wrote into (that was " +
                          Describe(then.device, then.inode, then.before.size) + "; this is " +
                          Describe(now.device, now.inode, now.size) + "): " + kKept});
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
    case EntryState::kUndone:
      return 0;
  }
  return 0;
}

// Undo puts old bytes back only over what the command wrote: rows that hold
// anything else were written since, by a command the journal no longer
// holds or by another program.
void RequireRowsAsWritten(const std::string& archivePath, const UndoJournal& journal,
                          const std::vector<journal::JournalRow>& rows, const std::vector<RowHolds>& holds) {
  const std::vector<EntryHead>& entries = journal.index().entries;
  const EntryHead& entry = entries.back();
  const auto count = [&](RowHolds kind) { return std::count(holds.begin(), holds.end(), kind); };
  if (entry.status.state == EntryState::kFinished) {
    // Every row it changed holding its old bytes: a copy from before it, or
    // it was undone some other way.
    if (count(RowHolds::kOldBytes) > 0 && count(RowHolds::kNewBytes) == 0 && count(RowHolds::kNeither) == 0) {
      throw FailureError({archivePath, std::nullopt,
                          "already holds the bytes that " + Quoted(entry.command) + " replaced: " + kKept});
    }
    if (count(RowHolds::kOldBytes) == 0 && count(RowHolds::kNeither) == 0) return;
    throw FailureError({{}, std::nullopt,
                        archivePath + " was changed after " + Quoted(entry.command) + " (entry " +
                            std::to_string(&entry - entries.data() + 1) + " of " + std::to_string(entries.size()) +
                            "): its rows no longer hold what it wrote; " + kKept});
  }
  const int halfDoneAllowed = HalfDoneAllowed(entry.status.state);
  int halfDone = 0;
  for (std::size_t k = 0; k < holds.size(); ++k) {
    if (holds[k] != RowHolds::kNeither || ++halfDone <= halfDoneAllowed) continue;
    throw FailureError({archivePath, rows[k].offset,
                        "row " + rows[k].text + ": its bytes are neither those that " + Quoted(entry.command) +
                            " wrote nor those it replaced, so something else has written there since; "
                            "nothing was restored"});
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
JournalLeft DropUndone(UndoJournal& journal, const LockedArchive& archive) {
  try {
    UndoJournal::Dropped dropped = journal.DropLast();
    // Commands undone alone before it have their old bytes back already.
    while (dropped == UndoJournal::Dropped::kEntryCut && journal.LastEntry().status.state == EntryState::kUndone) {
      dropped = journal.DropLast();
    }
    journal.RecordArchive(archive.Identity());
    switch (dropped) {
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

UndoneCommand RestoreLast(const LockedArchive& archive, UndoJournal& journal) {
  const std::string& archivePath = archive.path();
  UndoneCommand undone;
  // Blocks that an interrupted command never counted go with its entry, in
  // the same undo; only an entry of its own is the whole of an undo.
  std::optional<std::string> torn;
  if (journal.index().tornEntry) torn = journal.DropTornTail();
  if (torn) {
    undone.notices.push_back(std::move(*torn));
    undone.tornEndOnly = true;
    undone.journalLeft = WhatIsLeft(journal);
    return undone;
  }
  // Left by an undo whose journal could not be cut: already undone.
  while (!journal.index().entries.empty() && journal.LastEntry().status.state == EntryState::kUndone) {
    journal.CutLast();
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
  RequireRowsAsWritten(archivePath, journal, rows, holds);

  // Marked first, so that an undo cut short is finished by the next one even
  // with a row half put back.
  const EntryState was = entry.status.state;
  const bool interrupted = was == EntryState::kWriting || was == EntryState::kUndoingInterrupted;
  journal.DropTornTail();  // the blocks it never counted, before its state says undoing
  journal.SetStatus(entry, {interrupted ? EntryState::kUndoingInterrupted : EntryState::kUndoing, entry.status.blocks,
                            static_cast<std::int64_t>(rows.size()), entry.status.after});
  journal::PutBackOldBytes(archive, journal.reader(), rows, holds);

  undone.command = entry.command;
  undone.interrupted = was == EntryState::kWriting;
  undone.resumed = was == EntryState::kUndoing || was == EntryState::kUndoingInterrupted;
  undone.rows.reserve(rows.size());
  for (journal::JournalRow& row : rows) undone.rows.push_back(std::move(row.text));
  undone.journalLeft = DropUndone(journal, archive);
  return undone;
}

// The first row of `rows` whose range meets one of `written`, sorted by
// offset, or nothing.
const journal::JournalRow* FirstOverlap(const std::vector<journal::JournalRow>& rows,
                                        const std::vector<std::pair<std::int64_t, std::int64_t>>& written) {
  for (const journal::JournalRow& row : rows) {
    // The last range that starts before this row ends.
    auto after = std::lower_bound(written.begin(), written.end(), std::pair(row.offset + row.length, std::int64_t{0}));
    if (after != written.begin() && std::prev(after)->second > row.offset) return &row;
  }
  return nullptr;
}

// Refuses to take back `entry` alone while a later command that is not
// undone wrote into any of its rows.
void RequireNoLaterOverlap(const UndoJournal& journal, std::size_t index, const std::vector<journal::JournalRow>& rows) {
  const std::vector<EntryHead>& entries = journal.index().entries;
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;  // start, end
  ranges.reserve(rows.size());
  for (const journal::JournalRow& row : rows) ranges.emplace_back(row.offset, row.offset + row.length);
  std::sort(ranges.begin(), ranges.end());
  for (std::size_t later = index + 1; later < entries.size(); ++later) {
    if (entries[later].status.state == EntryState::kUndone) continue;
    const std::vector<journal::JournalRow> laterRows = journal.reader().Rows(entries[later]);
    if (const journal::JournalRow* row = FirstOverlap(laterRows, ranges)) {
      throw FailureError({journal.path(), std::nullopt,
                          "command " + std::to_string(index + 1) + " (" + Quoted(entries[index].command) +
                              ") cannot be undone alone: command " + std::to_string(later + 1) + " (" +
                              Quoted(entries[later].command) + ") wrote into its row " + row->text +
                              " since; undo that one first; " + kKept});
    }
  }
}

}  // namespace

UndoneCommand RestoreLastCommand(const std::string& archivePath) {
  RequireJournalPresent(archivePath);
  const LockedArchive archive(archivePath);
  UndoJournal journal = OpenJournal(archive);
  journal.RequireUndamaged("nothing undone; the file is kept");
  return RestoreLast(archive, journal);
}

UndoneCommand RestoreCommand(const std::string& archivePath, int number) {
  RequireJournalPresent(archivePath);
  const LockedArchive archive(archivePath);
  UndoJournal journal = OpenJournal(archive);
  journal.RequireUndamaged("nothing undone; the file is kept");
  const std::vector<EntryHead>& entries = journal.index().entries;
  if (number < 1 || static_cast<std::size_t>(number) > entries.size()) {
    throw FailureError({journal.path(), std::nullopt,
                        "holds no command " + std::to_string(number) + " (it holds " +
                            std::to_string(entries.size()) + "): " + kKept});
  }
  const auto index = static_cast<std::size_t>(number - 1);
  EntryHead& entry = journal.Entry(index);
  const std::string which = "command " + std::to_string(number) + " (" + Quoted(entry.command) + ")";
  if (entry.status.state == EntryState::kUndone) {
    throw FailureError({journal.path(), std::nullopt, which + " is undone already: " + kKept});
  }
  const bool lastLeft = !journal.index().tornEntry &&
                        std::all_of(entries.begin() + number, entries.end(), [](const EntryHead& later) {
                          return later.status.state == EntryState::kUndone;
                        });
  if (lastLeft) return RestoreLast(archive, journal);
  // An undo of it cut short is taken up again; anything else unfinished
  // goes only with the undo of the last command.
  if (entry.status.state != EntryState::kFinished && entry.status.state != EntryState::kUndoing) {
    throw FailureError({journal.path(), std::nullopt,
                        which + " did not finish: only Undo of the last command takes it back; " + kKept});
  }
  RequireSameArchive(archive, entry);
  std::vector<journal::JournalRow> rows = journal.reader().Rows(entry);
  rows.resize(static_cast<std::size_t>(std::min<std::int64_t>(entry.status.rowsWritten, entry.RowCount())));
  RequireNoLaterOverlap(journal, index, rows);
  const std::vector<RowHolds> holds = journal::CompareRows(archive, journal.reader(), rows);
  const bool resumed = entry.status.state == EntryState::kUndoing;
  const auto neither = std::count(holds.begin(), holds.end(), RowHolds::kNeither);
  const auto old = std::count(holds.begin(), holds.end(), RowHolds::kOldBytes);
  if (neither > (resumed ? 1 : 0) || (!resumed && old > 0)) {
    throw FailureError({{}, std::nullopt,
                        archivePath + " was changed after " + Quoted(entry.command) + " (entry " +
                            std::to_string(number) + " of " + std::to_string(entries.size()) +
                            "): its rows no longer hold what it wrote; " + kKept});
  }
  // Marked first, so that an undo cut short is taken up again.
  journal.SetStatus(entry, {EntryState::kUndoing, entry.status.blocks, entry.status.rowsWritten, entry.status.after});
  journal::PutBackOldBytes(archive, journal.reader(), rows, holds);
  journal.SetStatus(entry, {EntryState::kUndone, entry.status.blocks, entry.status.rowsWritten, entry.status.after});
  journal.RecordArchive(archive.Identity());

  UndoneCommand undone;
  undone.command = entry.command;
  undone.resumed = resumed;
  for (journal::JournalRow& row : rows) undone.rows.push_back(std::move(row.text));
  undone.journalLeft = {JournalLeft::State::kCommands, journal.Size(), {}};
  return undone;
}

CutJournal CutDamagedJournal(const std::string& archivePath) {
  const LockedArchive archive(archivePath);
  UndoJournal journal = OpenJournal(archive);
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
