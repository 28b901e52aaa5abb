/*
 * Prints the commands recorded in an archive's undo journal, then reports the outcome of reading
 * it.
 */
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/cli_subcommands.h"
#include "app/console.h"
#include "archive/scan.h"
#include "commands/history_command.h"

namespace pluckor::cli {

void AddHistoryCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand(
      "history",
      "Print the commands of ARCHIVE's undo journal, oldest first: number, command, rows, time (UTC), state");
  // CLI11 fills this string after this function has returned, so the callback shares its
  // ownership.
  auto archive = std::make_shared<std::string>();
  AddArchive(command, *archive);
  // The journal alone is read; the archive need not scan.
  Dispatch(command, invocation, [archive] {
    const ListedText history = JournalHistoryText(OnDiskName(*archive));
    // Written before the outcome is looked at, so any text that comes with a failed outcome is
    // still printed.
    if (!console::WriteOut(history.text)) return Fail(std::string("cannot write the history: ") + std::strerror(errno));
    return Finish(history.outcome);
  });
}

}  // namespace pluckor::cli
