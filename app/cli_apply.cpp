#include <iostream>
#include <memory>

#include "app/cli_subcommands.h"
#include "app/console_messages.h"
#include "commands/apply_command.h"

namespace pluckor::cli {
namespace {

struct ApplyArguments {
  std::string archive;
  std::string pack;
};

}  // namespace

void AddApplyCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command =
      app.add_subcommand("apply", "Write the textures of PACK into ARCHIVE, all or nothing, as one undo");
  auto arguments = std::make_shared<ApplyArguments>();
  AddArchive(command, arguments->archive);
  command->add_option("PACK", arguments->pack, "a texture pack written by pluckor-cli pack or the window")
      ->required();
  Dispatch(command, invocation, [arguments] {
    return WithScannedRows(arguments->archive, [&](PlainTextureList& list, ArchiveBytes& bytes) {
      ConsoleMessages messages(std::cout);
      return Finish(ApplyTexturePack(list, bytes, arguments->pack, messages));
    });
  });
}

}  // namespace pluckor::cli
