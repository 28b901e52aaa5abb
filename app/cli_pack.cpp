/*
 * Writes a texture pack from the differences between an archive and its earlier state. That state
 * comes from an untouched copy when ORIGINAL is given and from the undo journal otherwise. The
 * dispatched function first sorts out which name is which, then scans the archive and calls the
 * matching function.
 */
#include <iostream>
#include <memory>
#include <utility>

#include "app/cli_subcommands.h"
#include "app/console_messages.h"
#include "commands/pack_command.h"

namespace pluckor::cli {
namespace {

struct PackArguments {
  std::string archive;
  std::string original;  // the untouched copy of the archive; empty: the journal's bytes
  std::string pack;
};

}  // namespace

void AddPackCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand(
      "pack",
      "Write PACK, a zip of the textures that differ between ARCHIVE and ORIGINAL, its untouched copy, or without "
      "ORIGINAL those that changed since ARCHIVE's undo journal began");
  auto arguments = std::make_shared<PackArguments>();
  AddArchive(command, arguments->archive);
  // CLI11 fills positionals in order: with two names, ORIGINAL holds PACK.
  command->add_option("ORIGINAL", arguments->original,
                      "an untouched copy of ARCHIVE, read with ARCHIVE's layout; without it, the bytes ARCHIVE's undo "
                      "journal holds from before its first command");
  command->add_option("PACK", arguments->pack, "the texture pack to write, a .zip file (required)");
  Dispatch(command, invocation, [arguments] {
    // With "pack CH.PAC new.zip", original holds new.zip and pack is empty; the swap makes new.zip
    // the pack and leaves original empty, which selects the journal below.
    if (arguments->pack.empty()) std::swap(arguments->pack, arguments->original);
    // Still empty after the swap means that only ARCHIVE was typed. This is checked here because
    // the parser leaves PACK empty in the valid two-name form too.
    if (arguments->pack.empty()) {
      std::cerr << "pluckor-cli: pack: PACK is required\n";
      return kUsageError;
    }
    return WithScannedRows(arguments->archive, [&](PlainTextureList& list, ArchiveBytes& bytes) {
      ConsoleMessages messages(std::cout);
      if (arguments->original.empty()) {
        return Finish(CreateTexturePackFromJournal(list, bytes, arguments->pack, messages));
      }
      return Finish(CreateTexturePack(list, bytes, arguments->original, arguments->pack, messages));
    });
  });
}

}  // namespace pluckor::cli
