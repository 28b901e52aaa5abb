/*
 * Prints an archive's rows as tab-separated text. It gets them from ListArchiveRows instead of
 * going through WithScannedRows, so it has to give the warning about an unknown archive name
 * itself.
 */
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/cli_subcommands.h"
#include "app/console.h"
#include "archive/scan.h"
#include "commands/list_command.h"

namespace pluckor::cli {

void AddListCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand("list", "Print the rows, tab-separated, header first");
  auto archive = std::make_shared<std::string>();
  AddArchive(command, *archive);
  Dispatch(command, invocation, [archive] {
    const std::string name = OnDiskName(*archive);
    const ListedText listed = ListArchiveRows(name);
    // No warning after a failure, since Finish reports that below.
    if (!listed.outcome.failed() && !IsKnownArchiveName(name)) WarnOfUnknownName(name);
    if (!console::WriteOut(listed.text)) return Fail(std::string("cannot write the list: ") + std::strerror(errno));
    return Finish(listed.outcome);
  });
}

}  // namespace pluckor::cli
