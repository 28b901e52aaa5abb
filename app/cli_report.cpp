/*
 * Scans an archive and saves its list report.
 */
#include <memory>

#include "app/cli_subcommands.h"
#include "commands/report_command.h"

namespace pluckor::cli {

void AddReportCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand("report", "Write ARCHIVE.txt, the fixed-width list report");
  auto archive = std::make_shared<std::string>();
  AddArchive(command, *archive);
  Dispatch(command, invocation, [archive] {
    return WithScannedRows(*archive, [](PlainTextureList& list, ArchiveBytes& bytes) {
      // Takes the name from the scanned bytes, not from the command line, whose spelling may
      // differ from the name on disk.
      return Finish(SaveListReport(list, bytes.name));
    });
  });
}

}  // namespace pluckor::cli
