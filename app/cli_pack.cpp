#include <iostream>
#include <memory>

#include "app/cli_subcommands.h"
#include "app/console_messages.h"
#include "commands/pack_command.h"

namespace pluckor::cli {
namespace {

struct PackArguments {
  std::string archive;
  std::string original;  // the untouched copy of the archive
  std::string pack;
};

}  // namespace

void AddPackCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand(
      "pack", "Write PACK, a zip of the textures that differ between ARCHIVE and ORIGINAL, its untouched copy");
  auto arguments = std::make_shared<PackArguments>();
  AddArchive(command, arguments->archive);
  command->add_option("ORIGINAL", arguments->original, "an untouched copy of ARCHIVE, read with ARCHIVE's layout")
      ->required();
  command->add_option("PACK", arguments->pack, "the texture pack to write, a .zip file")->required();
  Dispatch(command, invocation, [arguments] {
    return WithScannedRows(arguments->archive, [&](PlainTextureList& list, ArchiveBytes& bytes) {
      ConsoleMessages messages(std::cout);
      return Finish(CreateTexturePack(list, bytes, arguments->original, arguments->pack, messages));
    });
  });
}

}  // namespace pluckor::cli
