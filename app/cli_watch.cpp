#include <iostream>
#include <memory>

#include "app/cli_subcommands.h"
#include "app/watch_loop.h"

namespace pluckor::cli {
namespace {

struct WatchArguments {
  FileOptions files;
  std::string archive;
  std::vector<std::string> rows;
  bool everyCopy = false;
};

}  // namespace

void AddWatchCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand(
      "watch", "Watch the rows' BMP or PNG files and write each one back into ARCHIVE when it is saved, until Ctrl+C");
  auto arguments = std::make_shared<WatchArguments>();
  AddFileOptions(command, arguments->files);
  AddArchive(command, arguments->archive);
  AddRows(command, arguments->rows, true);
  AddEveryCopy(command, arguments->everyCopy);
  Dispatch(command, invocation, [arguments] {
    if (const int usage = CheckFolder(arguments->files)) return usage;
    const RowCommand run = [&](PlainTextureList& list, const std::vector<int>& rows, ArchiveBytes& bytes) {
      const WriteBack writeBack = arguments->everyCopy ? WriteBack::kEveryCopy : WriteBack::kSelectedRows;
      return WatchRowFiles(list, rows, bytes, arguments->files.Format(), arguments->files.folder, std::cout, std::cerr,
                           writeBack);
    };
    return WithSelectedRows(arguments->archive, arguments->rows, run);
  });
}

}  // namespace pluckor::cli
