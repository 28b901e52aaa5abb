/*
 * Takes back the last command, takes back one command by its number, or cuts a damaged journal.
 * The options choose between the three: --drop-damaged is looked at first, then a number above 0,
 * and with neither the last command is undone.
 */
#include <charconv>
#include <memory>
#include <string>
#include <system_error>

#include "app/cli_subcommands.h"
#include "archive/scan.h"
#include "commands/undo_command.h"

namespace pluckor::cli {
namespace {

struct UndoArguments {
  std::string archive;
  bool dropDamaged = false;
  int number = 0;  // --command: 0 is the last command not yet undone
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
  CLI::Option* number =
      command
          ->add_option("--command", arguments->number,
                       "take back command N alone, as history numbers it, when no later command wrote into its rows")
          ->option_text("N")
          ->check(CLI::Validator(
              [](const std::string& text) {
                int value = 0;
                const char* end = text.data() + text.size();
                const auto [stop, error] = std::from_chars(text.data(), end, value);
                // The whole text must be a number: "3x" leaves stop short of end, "0" and "-1"
                // fail value > 0, and a number too large for an int sets error.
                return error == std::errc() && stop == end && value > 0
                           ? std::string()
                           : "N must be a command's number as history prints it: 1 or more";
              },
              "N"));
  // Needs --drop-damaged to have been added already, as get_option throws for a name it does not
  // know. With both options given, parsing fails and nothing is dispatched.
  number->excludes(command->get_option("--drop-damaged"));
  // Undo works from the journal alone; the archive need not scan.
  Dispatch(command, invocation, [arguments] {
    const std::string name = OnDiskName(arguments->archive);
    if (arguments->dropDamaged) return Finish(CutDamagedUndoJournal(name));
    // The validator refuses 0, so a 0 here is the default and means that --command was not given.
    return Finish(arguments->number > 0 ? UndoCommandNumber(name, arguments->number) : UndoLastCommand(name));
  });
}

}  // namespace pluckor::cli
