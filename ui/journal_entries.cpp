#include "ui/journal_entries.h"

#include <regex>

#include "archive/failure.h"
#include "commands/command_text.h"
#include "commands/outcome.h"

namespace pluckor {

JournalEntries JournalEntries::Read(const std::string& archiveName) {
  JournalEntries read;
  read.path = journal::JournalPath(archiveName);
  try {
    std::optional<JournalHistory> history = ReadJournalHistory(archiveName);
    if (!history) return read;
    read.commands = std::move(history->commands);
    read.damage = history->damage;
    // The damage names its entry and the entries the file seems to hold:
    // a cut loses that one and every one after it.
    std::smatch entry;
    static const std::regex kEntry(R"(\(entry (\d+) of (\d+))");
    if (read.damage && std::regex_search(*read.damage, entry, kEntry)) {
      read.commandsLostByCut = std::stoi(entry[2]) - std::stoi(entry[1]) + 1;
    }
  } catch (const FailureError& error) {
    read.failure = FailureLine(error.failure());
  }
  return read;
}

std::string JournalEntries::CutQuestion() const {
  if (!damage) return path + " is not damaged: nothing would be cut.";
  const std::size_t kept = commands.size();
  return *damage + ".\nCut it there? " +
         CountOf(static_cast<std::size_t>(commandsLostByCut), "command", "commands") +
         " can no longer be undone; " +
         (kept == 0 ? "nothing before the damage is left to undo."
                    : CountOf(kept, "command", "commands") + " before it can be undone again.");
}

}  // namespace pluckor
