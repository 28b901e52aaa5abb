/*
 * Brings the pack.json of a texture pack back in line with its edited PNG files. The archive is
 * scanned first, because RefreshTexturePack works from its rows and bytes as well as from the
 * pack.
 */
#include <iostream>
#include <memory>

#include "app/cli_subcommands.h"
#include "app/console_messages.h"
#include "commands/refresh_command.h"

namespace pluckor::cli {
namespace {

struct RefreshArguments {
  std::string archive;
  std::string pack;
};

}  // namespace

void AddRefreshCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand(
      "refresh",
      "Rewrite pack.json of PACK after its PNG files were edited: each row's crc32 becomes that of the texture its "
      "PNG gives over ARCHIVE's record, which must be the one the pack was made from");
  auto arguments = std::make_shared<RefreshArguments>();
  // Must be added before PACK, as CLI11 fills positionals in order: in "refresh CH.PAC mod.zip"
  // the pack is mod.zip.
  AddArchive(command, arguments->archive);
  command->add_option("PACK", arguments->pack, "the texture pack to refresh, in place")->required();
  Dispatch(command, invocation, [arguments] {
    return WithScannedRows(arguments->archive, [&](PlainTextureList& list, ArchiveBytes& bytes) {
      ConsoleMessages messages(std::cout);
      return Finish(RefreshTexturePack(list, bytes, arguments->pack, messages));
    });
  });
}

}  // namespace pluckor::cli
