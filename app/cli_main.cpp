// pluckor-cli: the batch front end. It runs the window's commands on an
// archive in the working folder, naming rows on the command line instead of
// selecting them in the list.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/console_messages.h"
#include "app/row_selection.h"
#include "app/watch_loop.h"
#include "app/version.h"
#include "archive/scan.h"
#include "commands/alpha_command.h"
#include "commands/alpha_text.h"
#include "commands/apply_command.h"
#include "commands/export_command.h"
#include "commands/import_command.h"
#include "commands/list_command.h"
#include "commands/pack_command.h"
#include "commands/report_command.h"
#include "commands/scan_command.h"
#include "commands/undo_command.h"
#include "texture/image_format.h"

namespace pluckor {
namespace {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

int Fail(const std::string& message) {
  std::cerr << "pluckor-cli: " << message << '\n';
  return kFailed;
}

// A failure goes to the error stream; anything else the command says, to
// the output.
int Finish(const Outcome& outcome) {
  if (outcome.failed()) return Fail(outcome.message);
  if (!outcome.message.empty()) std::cout << outcome.message << '\n';
  return 0;
}

// Writes `text` to the standard output at once.
bool WriteOut(const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t put = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

void WarnOfUnknownName(const std::string& archive) {
  std::cerr << "pluckor-cli: warning: \"" << archive
            << "\" is neither \"CH.PAC\" nor \"CH2.PAC\" (in any letter case), so no rows are listed\n";
}

int List(const std::string& archive) {
  const ListedText listed = ListArchiveRows(archive);
  if (!listed.outcome.failed() && !IsKnownArchiveName(archive)) WarnOfUnknownName(archive);
  if (!WriteOut(listed.text)) return Fail(std::string("cannot write the list: ") + std::strerror(errno));
  return Finish(listed.outcome);
}

struct Request {
  std::string directory;
  std::string archive;
  std::string alpha;
  std::string format = "bmp";
  std::string filesFolder;  // where export writes and import reads; empty: the working folder
  std::string original;     // pack: the untouched copy of the archive
  std::string pack;         // pack, apply: the texture pack's zip file
  std::vector<std::string> rows;
  bool dropDamaged = false;
};

// Scans the archive and runs the chosen command on its rows.
int Run(const CLI::App& command, const Request& request) {
  if (!request.directory.empty() && ::chdir(request.directory.c_str()) != 0) {
    return Fail("cannot change into " + request.directory + ": " + std::strerror(errno));
  }
  // Looked for only now, as it may be relative to the folder of -C.
  std::error_code ignored;
  if (!request.filesFolder.empty() && !std::filesystem::is_directory(request.filesFolder, ignored)) {
    std::cerr << "pluckor-cli: --dir: " << request.filesFolder << " is no folder\n";
    return kUsageError;
  }
  const std::string name = command.get_name();
  ConsoleMessages messages(std::cout);
  // Every command, its journal and its report use the name the file has.
  const std::string archiveName = OnDiskName(request.archive);
  // Undo works from the journal alone; the archive need not scan.
  if (name == "undo") {
    return Finish(request.dropDamaged ? CutDamagedUndoJournal(archiveName) : UndoLastCommand(archiveName));
  }
  if (name == "list") return List(archiveName);

  PlainTextureList list;
  ArchiveBytes archive;
  const Outcome scan = ScanArchive(archiveName, list, archive);
  if (!scan.failed() && !IsKnownArchiveName(archiveName)) WarnOfUnknownName(archiveName);
  if (scan.failed()) return Fail(scan.message);

  std::vector<int> rows;
  try {
    rows = SelectRows(list, request.rows);
  } catch (const SelectionError& error) {
    std::cerr << "pluckor-cli: " << error.what() << '\n';
    return kUsageError;
  }
  const ImageFormat format = request.format == "png" ? ImageFormat::kPng : ImageFormat::kBmp;
  if (name == "pack") return Finish(CreateTexturePack(list, archive, request.original, request.pack, messages));
  if (name == "apply") return Finish(ApplyTexturePack(list, archive, request.pack, messages));
  if (name == "report") return Finish(SaveListReport(list, archiveName));
  const std::string& folder = request.filesFolder;
  if (name == "export" && request.rows.empty()) return Finish(ExportAll(list, archive, messages, format, folder));
  if (name == "export") return Finish(ExportSelected(list, rows, archive, messages, format, folder));
  if (name == "import") return Finish(ImportSelected(list, rows, archive, messages, format, folder));
  if (name == "watch") return WatchRowFiles(list, rows, archive, format, folder, std::cout, std::cerr);
  return Finish(ChangePaletteAlpha(list, rows, request.alpha, archive, messages));
}

}  // namespace
}  // namespace pluckor

int main(int argc, char** argv) {
  using pluckor::Request;
  CLI::App app{"Lists the textures of CH.PAC and CH2.PAC, exports them as BMP or PNG files, writes edited files back, "
               "sets their palette alpha and shares the changes as texture packs. Every file is named relative to the working folder.",
               "pluckor-cli"};
  app.set_version_flag("--version", std::string("pluckor-cli ") + pluckor::kVersion);
  app.require_subcommand(1, 1);

  Request request;
  app.add_option("-C", request.directory, "Change into DIR before doing anything")
      ->option_text("DIR")
      ->check(CLI::Validator(
          [](const std::string& text) { return text.empty() ? "DIR must not be empty" : std::string(); }, "DIR"));

  const auto addArchive = [&](CLI::App* command) {
    command->add_option("ARCHIVE", request.archive, "\"CH.PAC\" or \"CH2.PAC\"")->required();
  };
  const char* rowHelp = "a row number (7), a range (3-9) or a glob over row names ('12_*', 3_face)";
  const auto addFileOptions = [&](CLI::App* command) {
    command->add_option("--format", request.format, "bmp (the default) or png")
        ->check(CLI::IsMember({"bmp", "png"}))
        ->option_text("bmp|png");
    command->add_option("--dir", request.filesFolder, "the folder of the rows' files (the working folder by default)")
        ->option_text("DIR");
  };

  CLI::App* list = app.add_subcommand("list", "Print the rows, tab-separated, header first");
  addArchive(list);
  CLI::App* report = app.add_subcommand("report", "Write ARCHIVE.txt, the fixed-width list report");
  addArchive(report);
  CLI::App* exportRows = app.add_subcommand("export", "Write the rows' BMP or PNG files; no ROW means every row");
  addFileOptions(exportRows);
  addArchive(exportRows);
  exportRows->add_option("ROW", request.rows, rowHelp);
  CLI::App* importRows = app.add_subcommand("import", "Write the rows' BMP or PNG files back into ARCHIVE");
  addFileOptions(importRows);
  addArchive(importRows);
  importRows->add_option("ROW", request.rows, rowHelp)->required();
  CLI::App* watch = app.add_subcommand(
      "watch", "Watch the rows' BMP or PNG files and write each one back into ARCHIVE when it is saved, until Ctrl+C");
  addFileOptions(watch);
  addArchive(watch);
  watch->add_option("ROW", request.rows, rowHelp)->required();
  CLI::App* alpha = app.add_subcommand("alpha", "Set the palette alpha of the rows to HEX");
  addArchive(alpha);
  alpha->add_option("HEX", request.alpha, "one or two hexadecimal digits, 00 to FF")
      ->required()
      ->check(CLI::Validator(
          // At most two digits, as the window's alpha box holds.
          [](const std::string& text) {
            return text.size() <= 2 && pluckor::ParseAlphaText(text).byte
                       ? std::string()
                       : "HEX must be one or two hexadecimal digits, 00 to FF";
          },
          "HEX"));
  alpha->add_option("ROW", request.rows, rowHelp)->required();
  CLI::App* pack = app.add_subcommand(
      "pack", "Write PACK, a zip of the textures that differ between ARCHIVE and ORIGINAL, its untouched copy");
  addArchive(pack);
  pack->add_option("ORIGINAL", request.original, "an untouched copy of ARCHIVE, read with ARCHIVE's layout")
      ->required();
  pack->add_option("PACK", request.pack, "the texture pack to write, a .zip file")->required();
  CLI::App* apply = app.add_subcommand("apply", "Write the textures of PACK into ARCHIVE, all or nothing, as one undo");
  addArchive(apply);
  apply->add_option("PACK", request.pack, "a texture pack written by pluckor-cli pack or the window")->required();
  CLI::App* undo = app.add_subcommand(
      "undo", "Take back the last import or alpha on ARCHIVE not yet undone; exits 1 when there is none");
  addArchive(undo);
  undo->add_flag("--drop-damaged", request.dropDamaged,
                 "Undo nothing: cut a damaged journal from its first damaged entry to its end, so that the commands "
                 "before it can be undone, and say how many commands that loses");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : pluckor::kUsageError;
  }
  try {
    return pluckor::Run(*app.get_subcommands().front(), request);
  } catch (const std::bad_alloc&) {
    return pluckor::Fail("out of memory; the command was stopped (undo takes back an in-place write it had begun)");
  }
}
