#include "commands/undo_command.h"

#include <algorithm>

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

Outcome UndoLastCommand(const std::string& archiveName) {
  return RunCommand([&] {
    const UndoneCommand undone = RestoreLastCommand(archiveName);
    const std::string how = undone.resumed ? "Finished undoing " : undone.interrupted ? "Undone: the interrupted " : "Undone: ";
    const std::size_t count = undone.rows.size();
    std::vector<std::string> notes = undone.notices;
    notes.push_back(undone.journalLeft);
    return Outcome::Completed(how + "\"" + undone.command + "\" on " + std::to_string(count) +
                                  (count == 1 ? " row" : " rows") + " of " + archiveName +
                                  (count == 0 ? "" : ": " + RowNames(undone.rows)),
                              notes);
  });
}

}  // namespace pluckor
