#include "commands/undo_command.h"

#include <algorithm>

#include "archive/failure.h"
#include "archive/journal_format.h"
#include "archive/undo.h"

namespace pluckor {
namespace {

// A message box stays readable; the rest of a long list is counted.
constexpr std::size_t kRowsNamed = 20;

std::string RowNames(const std::vector<std::string>& rows) {
  std::string names;
  const std::size_t named = std::min(rows.size(), kRowsNamed);
  for (std::size_t k = 0; k < named; ++k) names += (k == 0 ? "" : ", ") + rows[k];
  if (rows.size() > named) names += " and " + std::to_string(rows.size() - named) + " more";
  return names;
}

}  // namespace

Outcome UndoLastCommand(const std::string& archiveName, Messages& messages) {
  try {
    const UndoneCommand undone = RestoreLastCommand(archiveName);
    std::string text;
    for (const std::string& notice : undone.notices) text += notice + "\n";
    if (undone.tornEndOnly) {
      messages.Inform(text + archiveName + " is as it was before that command.\n" +
                      undone.journalLeft);
      return Outcome::Completed();
    }
    const std::string how = undone.resumed ? "Finished undoing " : undone.interrupted ? "Undone: the interrupted " : "Undone: ";
    const std::size_t count = undone.rows.size();
    text += how + "\"" + undone.command + "\" on " + std::to_string(count) + (count == 1 ? " row" : " rows") + " of " +
            archiveName + (count == 0 ? "" : ": " + RowNames(undone.rows)) + "\n" + undone.journalLeft;
    messages.Inform(text);
  } catch (const JournalDamagedError& error) {
    return Outcome::Failed({error.failure()}, {},
                           "To undo the commands before it, cut the journal there: pluckor-cli undo --drop-damaged " +
                               archiveName);
  } catch (const FailureError& error) {
    return Outcome::Failed(error);
  }
  return Outcome::Completed();
}

Outcome CutDamagedUndoJournal(const std::string& archiveName, Messages& messages) {
  try {
    const CutJournal cut = CutDamagedJournal(archiveName);
    if (!cut.wasDamaged) {
      messages.Inform(journal::JournalPath(archiveName) + " is not damaged: nothing was cut.\n" + cut.journalLeft);
    } else {
      const int lost = cut.commandsLost;
      messages.Inform(cut.damage + ": cut there; " + std::to_string(lost) + (lost == 1 ? " command" : " commands") +
                      " can no longer be undone.\n" + cut.journalLeft);
    }
  } catch (const FailureError& error) {
    return Outcome::Failed(error);
  }
  return Outcome::Completed();
}

}  // namespace pluckor
