#pragma once

// The subcommands of pluckor-cli, one file each. Every one adds itself to
// the command line with its arguments and dispatches through its own
// callback.

#include <CLI/CLI.hpp>

#include "app/cli_command.h"

namespace pluckor::cli {

void AddListCommand(CLI::App& app, Invocation& invocation);
void AddReportCommand(CLI::App& app, Invocation& invocation);
void AddExportCommand(CLI::App& app, Invocation& invocation);
void AddImportCommand(CLI::App& app, Invocation& invocation);
void AddWatchCommand(CLI::App& app, Invocation& invocation);
void AddCopiesCommand(CLI::App& app, Invocation& invocation);
void AddAlphaCommand(CLI::App& app, Invocation& invocation);
void AddPackCommand(CLI::App& app, Invocation& invocation);
void AddApplyCommand(CLI::App& app, Invocation& invocation);
void AddRefreshCommand(CLI::App& app, Invocation& invocation);
void AddUndoCommand(CLI::App& app, Invocation& invocation);
void AddHistoryCommand(CLI::App& app, Invocation& invocation);

}  // namespace pluckor::cli
