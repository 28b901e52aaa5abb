#include <memory>

#include "app/cli_subcommands.h"
#include "archive/scan.h"
#include "commands/undo_command.h"

namespace pluckor::cli {
namespace {

struct UndoArguments {
  std::string archive;
  bool dropDamaged = false;
};

}  // namespace

void AddUndoCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand(
      "undo", "Take back the last import, alpha or apply on ARCHIVE not yet undone; exits 1 when there is none");
  auto arguments = std::make_shared<UndoArguments>();
  AddArchive(command, arguments->archive);
  command->add_flag("--drop-damaged", arguments->dropDamaged,
                    "Undo nothing: cut a damaged journal from its first damaged entry to its end, so that the "
                    "commands before it can be undone, and say how many commands that loses");
  // Undo works from the journal alone; the archive need not scan.
  Dispatch(command, invocation, [arguments] {
    const std::string name = OnDiskName(arguments->archive);
    return Finish(arguments->dropDamaged ? CutDamagedUndoJournal(name) : UndoLastCommand(name));
  });
}

}  // namespace pluckor::cli
