/*
 * Keeps writing the selected rows' files back into the archive as they are saved. It takes the
 * same arguments as import, but hands the rows to WatchRowFiles.
 */
#include <iostream>
#include <memory>

#include "app/cli_subcommands.h"
#include "app/watch_loop.h"

namespace pluckor::cli {

void AddWatchCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand(
      "watch", "Watch the rows' BMP or PNG files and write each one back into ARCHIVE when it is saved, until Ctrl+C");
  auto arguments = std::make_shared<WriteBackArguments>();
  AddWriteBackArguments(command, *arguments);
  Dispatch(command, invocation, [arguments] {
    if (const int usage = CheckFolder(arguments->files)) return usage;
    const RowCommand run = [&](PlainTextureList& list, const std::vector<int>& rows, ArchiveBytes& bytes) {
      // WatchRowFiles returns the exit code itself, so no Finish follows. The list and bytes last
      // as long as it runs, because their owner is still waiting for this call to return.
      return WatchRowFiles(list, rows, bytes, arguments->files.Format(), arguments->files.folder, std::cout, std::cerr,
                           arguments->Copies());
    };
    return WithSelectedRows(arguments->archive, arguments->rows, run);
  });
}

}  // namespace pluckor::cli
