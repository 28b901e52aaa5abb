/*
 * Turns what the undo journal's functions report into the outcome the user reads. UndoLastCommand
 * and UndoCommandNumber pass their restore call to RunUndo, which words a success through Said and
 * adds advice when the journal is damaged. CutDamagedUndoJournal does not go through RunUndo, so
 * its failures come without that advice.
 */
#include "commands/undo_command.h"

#include <algorithm>
#include <functional>

#include "archive/failure.h"
#include "archive/journal_format.h"
#include "archive/undo.h"
#include "commands/command_text.h"
#include "commands/journal_text.h"

namespace pluckor {
namespace {

// A message box stays readable; the rest of a long list is counted.
constexpr std::size_t kRowsNamed = 20;

// With 23 rows, the first 20 are joined by commas and " and 3 more" follows; with 20 or fewer,
// each is named and nothing is counted.
std::string RowNames(const std::vector<std::string>& rows) {
  std::string names;
  const std::size_t named = std::min(rows.size(), kRowsNamed);
  for (std::size_t k = 0; k < named; ++k) names += (k == 0 ? "" : ", ") + rows[k];
  if (rows.size() > named) names += " and " + std::to_string(rows.size() - named) + " more";
  return names;
}

Outcome Said(const UndoneCommand& undone, const std::string& archiveName) {
  std::vector<std::string> notes = undone.notices;
  notes.push_back(JournalLeftLine(undone.journalLeft, archiveName));
  // Returns before the command's name and rows are read, so this message gives neither.
  if (undone.tornEndOnly) {
    return Outcome::Completed(
        "Undone: a command that stopped before it wrote anything; " + archiveName + " is as it was before it", notes);
  }
  // The order decides: an undo marked both resumed and interrupted is told as finished.
  const std::string how = undone.resumed ? "Finished undoing " : undone.interrupted ? "Undone: the interrupted " : "Undone: ";
  const std::size_t count = undone.rows.size();
  return Outcome::Completed(how + "\"" + undone.command + "\" on " + CountOf(count, "row", "rows") + " of " +
                                archiveName +
                                (count == 0 ? "" : ": " + RowNames(undone.rows)),
                            notes);
}

// Runs an undo, naming the way out of a damaged journal.
Outcome RunUndo(const std::string& archiveName, const std::function<UndoneCommand()>& undo) {
  return RunCommand([&] {
    try {
      return Said(undo(), archiveName);
    } catch (const FailureError& error) {
      // Any other failure is thrown on unchanged to the enclosing RunCommand; cutting the journal
      // is offered for damage alone.
      if (error.failure().kind != FailureKind::kJournalDamaged) throw;
      return Outcome::Failed({error.failure()}, {},
                             "To undo the commands before it, cut the journal there: pluckor-cli undo --drop-damaged " +
                                 archiveName);
    }
  });
}

}  // namespace

Outcome UndoLastCommand(const std::string& archiveName) {
  return RunUndo(archiveName, [&] { return RestoreLastCommand(archiveName); });
}

Outcome UndoCommandNumber(const std::string& archiveName, int number) {
  return RunUndo(archiveName, [&] { return RestoreCommand(archiveName, number); });
}

Outcome CutDamagedUndoJournal(const std::string& archiveName) {
  return RunCommand([&] {
    const CutJournal cut = CutDamagedJournal(archiveName);
    if (!cut.wasDamaged) {
      return Outcome::Completed(journal::JournalPath(archiveName) + " is not damaged: nothing was cut.",
                                {JournalLeftLine(cut.journalLeft, archiveName)});
    }
    // The count is of commands lost by the cut; how much is left to undo goes into the note.
    const std::string lost = CountOf(static_cast<std::size_t>(cut.commandsLost), "command", "commands");
    return Outcome::Completed(cut.damage + ": cut there; " + lost + " can no longer be undone.",
                              {JournalLeftLine(cut.journalLeft, archiveName)});
  });
}

}  // namespace pluckor
