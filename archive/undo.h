#pragma once

#include <string>
#include <vector>

#include "archive/failure.h"
#include "archive/journal_size.h"

namespace pluckor {


// The command that an undo took back.
struct UndoneCommand {
  std::string command;            // "import", "alpha"
  std::vector<std::string> rows;  // its rows, in the order it wrote them
  bool interrupted = false;       // it had not finished
  bool resumed = false;           // an earlier undo of it was cut short
  // Only the torn end of an append was cut: the command that began it
  // stopped before it wrote anything, so there was nothing to put back.
  bool tornEndOnly = false;
  std::vector<std::string> notices;
  JournalLeft journalLeft;
};

// Puts back in the archive at `archivePath` the bytes that the last command
// not yet undone overwrote (or, when that command stopped before it wrote
// anything, cuts off the torn end of its append and stops there), under the archive's lock, then drops that command
// from the journal; the journal file goes with its last command, or is left
// empty where its folder refuses the removal. Nothing is written, and
// FailureError says why, when:
//  - there is nothing to undo;
//  - the journal is damaged anywhere (it is kept exactly as it is; the
//    failure is of kind kJournalDamaged);
//  - the archive is not the file the command wrote into (another device,
//    inode or size), or already holds every byte the command replaced;
//  - a row's range holds neither the bytes the command wrote nor those it
//    replaced (an interrupted command may have one row half written).
UndoneCommand RestoreLastCommand(const std::string& archivePath);

// Puts back the bytes that command `number` of the journal (from 1, oldest
// first) overwrote, alone, under the archive's lock, and marks it undone so
// that later undos pass over it; the last command not yet undone goes as
// RestoreLastCommand takes it. Besides RestoreLastCommand's refusals,
// nothing is written when there is no such command, it is undone already or
// did not finish, a later command wrote into any of its rows (the failure
// names that command), or its rows no longer hold what it wrote.
UndoneCommand RestoreCommand(const std::string& archivePath, int number);

// What cutting a damaged journal did.
struct CutJournal {
  bool wasDamaged = false;
  std::string damage;  // "CH.PAC.undo is damaged at byte 2245 (entry 2 of 3, "alpha")"
  int commandsLost = 0;
  JournalLeft journalLeft;
};

// Cuts the journal of the archive at `archivePath` from its first damaged
// entry to its end, under the archive's lock, so that the commands before
// the damage can be undone again. A journal without damage is left alone.
CutJournal CutDamagedJournal(const std::string& archivePath);

}  // namespace pluckor
