/*
 * Sets the alpha of the palettes of the chosen rows to a value given as one or two hexadecimal
 * digits. Parsing fills a shared argument struct. The dispatched function later reads it, has the
 * archive scanned and the rows selected, and passes the typed text on to ChangePaletteAlpha.
 */
#include <iostream>
#include <memory>

#include "app/cli_subcommands.h"
#include "app/console_messages.h"
#include "commands/alpha_command.h"
#include "commands/alpha_text.h"

namespace pluckor::cli {
namespace {

struct AlphaArguments {
  std::string archive;
  std::string alpha;
  std::vector<std::string> rows;
};

}  // namespace

void AddAlphaCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand("alpha", "Set the palette alpha of the rows to HEX");
  // Shared with the callback, because CLI11 writes into these fields and the callback reads them
  // after this function has returned.
  auto arguments = std::make_shared<AlphaArguments>();
  AddArchive(command, arguments->archive);
  command->add_option("HEX", arguments->alpha, "one or two hexadecimal digits, 00 to FF")
      ->required()
      ->check(CLI::Validator(
          // At most two digits, as the window's alpha box holds.
          [](const std::string& text) {
            // The length is tested first, so "0FF" is refused for its three characters whatever
            // value it parses to. An empty string is how a CLI11 validator accepts.
            return text.size() <= 2 && ParseAlphaText(text).byte ? std::string()
                                                                 : "HEX must be one or two hexadecimal digits, 00 to FF";
          },
          "HEX"));
  AddRows(command, arguments->rows, true);
  Dispatch(command, invocation, [arguments] {
    const RowCommand run = [&](PlainTextureList& list, const std::vector<int>& rows, ArchiveBytes& bytes) {
      ConsoleMessages messages(std::cout);
      return Finish(ChangePaletteAlpha(list, rows, arguments->alpha, bytes, messages));
    };
    return WithSelectedRows(arguments->archive, arguments->rows, run);
  });
}

}  // namespace pluckor::cli
