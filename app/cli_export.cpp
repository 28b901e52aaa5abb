/*
 * Writes the image files of the chosen rows, or of every row when no ROW is typed. The dispatched
 * function checks the folder, has the archive scanned and the rows selected, then calls
 * ExportSelected or ExportEveryRow and turns the outcome into the exit code.
 */
#include <iostream>
#include <memory>

#include "app/cli_subcommands.h"
#include "app/console_messages.h"
#include "commands/export_command.h"

namespace pluckor::cli {
namespace {

struct ExportArguments {
  FileOptions files;
  std::string archive;
  std::vector<std::string> rows;
};

}  // namespace

void AddExportCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand("export", "Write the rows' BMP or PNG files; no ROW means every row");
  auto arguments = std::make_shared<ExportArguments>();
  AddFileOptions(command, arguments->files);
  AddArchive(command, arguments->archive);
  AddRows(command, arguments->rows, false);
  Dispatch(command, invocation, [arguments] {
    if (const int usage = CheckFolder(arguments->files)) return usage;
    const RowCommand run = [&](PlainTextureList& list, const std::vector<int>& rows, ArchiveBytes& bytes) {
      ConsoleMessages messages(std::cout);
      const FileOptions& files = arguments->files;
      // The typed arguments decide, not the selected numbers: with no ROW typed, the numbers in
      // rows are not used.
      if (arguments->rows.empty()) return Finish(ExportEveryRow(list, bytes, messages, files.Format(), files.folder));
      return Finish(ExportSelected(list, rows, bytes, messages, files.Format(), files.folder));
    };
    return WithSelectedRows(arguments->archive, arguments->rows, run);
  });
}

}  // namespace pluckor::cli
