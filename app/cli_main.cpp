// pluckor-cli: the batch front end. It runs the window's commands on an
// archive in the working folder, naming rows on the command line instead of
// selecting them in the list. Each subcommand lives in its own file.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "app/cli_subcommands.h"
#include "app/console.h"
#include "app/process_memory.h"
#include "app/version.h"

int main(int argc, char** argv) {
  using namespace pluckor::cli;
  pluckor::console::Prepare();
  pluckor::process_memory::ReturnLargeBlocks();
  const std::vector<std::string> arguments = pluckor::console::Arguments(argc, argv);
  CLI::App app{"Lists the textures of CH.PAC and CH2.PAC, exports them as BMP or PNG files, writes edited files back, "
               "sets their palette alpha and shares the changes as texture packs. Every file is named relative to the working folder.",
               "pluckor-cli"};
  app.set_version_flag("--version", std::string("pluckor-cli ") + pluckor::kVersion);
  app.require_subcommand(1, 1);

  Invocation invocation;
  app.add_option("-C", invocation.directory, "Change into DIR before doing anything")
      ->option_text("DIR")
      ->check(CLI::Validator(
          [](const std::string& text) { return text.empty() ? "DIR must not be empty" : std::string(); }, "DIR"));
  AddListCommand(app, invocation);
  AddReportCommand(app, invocation);
  AddExportCommand(app, invocation);
  AddImportCommand(app, invocation);
  AddWatchCommand(app, invocation);
  AddCopiesCommand(app, invocation);
  AddAlphaCommand(app, invocation);
  AddPackCommand(app, invocation);
  AddApplyCommand(app, invocation);
  AddRefreshCommand(app, invocation);
  AddUndoCommand(app, invocation);
  AddHistoryCommand(app, invocation);

  std::vector<const char*> utf8;
  for (const std::string& argument : arguments) utf8.push_back(argument.c_str());
  return ParseAndRun(app, invocation, static_cast<int>(utf8.size()), utf8.data());
}
