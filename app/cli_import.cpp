/*
 * Writes the selected rows' image files back into the archive. Its arguments are the ones watch
 * takes too; the dispatched function checks the folder before the scan, and the outcome of
 * ImportSelected becomes the exit code.
 */
#include <iostream>
#include <memory>

#include "app/cli_subcommands.h"
#include "app/console_messages.h"
#include "commands/import_command.h"

namespace pluckor::cli {

void AddImportCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand("import", "Write the rows' BMP or PNG files back into ARCHIVE");
  auto arguments = std::make_shared<WriteBackArguments>();
  AddWriteBackArguments(command, *arguments);
  Dispatch(command, invocation, [arguments] {
    if (const int usage = CheckFolder(arguments->files)) return usage;
    // Capturing by reference works because WithSelectedRows calls this before it returns.
    const RowCommand run = [&](PlainTextureList& list, const std::vector<int>& rows, ArchiveBytes& bytes) {
      ConsoleMessages messages(std::cout);
      return Finish(ImportSelected(list, rows, bytes, messages, arguments->files.Format(), arguments->files.folder,
                                   nullptr, arguments->Copies()));
    };
    return WithSelectedRows(arguments->archive, arguments->rows, run);
  });
}

}  // namespace pluckor::cli
