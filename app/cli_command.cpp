/*
 * Carries a subcommand from the command line to its exit code. Dispatch stores the chosen
 * subcommand's function in the Invocation while CLI11 parses, and ParseAndRun calls it only after
 * parsing has succeeded and the working folder has changed, so relative names resolve under -C.
 * WithScannedRows scans the archive and owns its list and bytes during the command;
 * WithSelectedRows adds the choice of row numbers on top of it.
 */
#include "app/cli_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>

#include "app/console.h"
#include "app/row_selection.h"
#include "archive/native_path.h"
#include "archive/scan.h"
#include "commands/scan_command.h"

namespace pluckor::cli {

void Dispatch(CLI::App* command, Invocation& invocation, std::function<int()> run) {
  // CLI11 calls this during parse, before -C has been acted on, so it only copies the function
  // into the invocation. The invocation is held by reference and must outlive the parsing.
  command->callback([&invocation, run = std::move(run)] { invocation.run = run; });
}

int ParseAndRun(CLI::App& app, Invocation& invocation, int argc, const char* const* argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 throws for --help and --version too, and exit returns 0 for those after printing. Its
    // various nonzero codes all become kUsageError.
    return app.exit(error) == 0 ? 0 : kUsageError;
  }
  if (!invocation.run) {
    // Taking front() relies on the app requiring a subcommand: without one, parse has already
    // thrown.
    return Fail("internal error: the subcommand " + app.get_subcommands().front()->get_name() + " runs nothing");
  }
  // An empty directory means that -C was not given, since the option's validator refuses an empty
  // DIR.
  if (!invocation.directory.empty() && console::ChangeInto(invocation.directory) != 0) {
    return Fail("cannot change into " + invocation.directory + ": " + std::strerror(errno));
  }
  try {
    return invocation.run();
  } catch (const std::bad_alloc&) {
    return Fail("out of memory; the command was stopped (undo takes back an in-place write it had begun)");
  }
}

int Fail(const std::string& message) {
  std::cerr << "pluckor-cli: " << message << '\n';
  return kFailed;
}

int Finish(const Outcome& outcome) {
  if (outcome.failed()) return Fail(outcome.message);
  // Success text is printed without the program's prefix, and an empty message prints no blank
  // line.
  if (!outcome.message.empty()) std::cout << outcome.message << '\n';
  return 0;
}

void WarnOfUnknownName(const std::string& archive) {
  std::cerr << "pluckor-cli: warning: \"" << archive
            << "\" is neither \"CH.PAC\" nor \"CH2.PAC\" (in any letter case), so no rows are listed\n";
}

void AddArchive(CLI::App* command, std::string& archive) {
  command->add_option("ARCHIVE", archive, "\"CH.PAC\" or \"CH2.PAC\"")->required();
}

void AddRows(CLI::App* command, std::vector<std::string>& rows, bool required) {
  // With required false the vector may stay empty, which export reads as every row.
  command->add_option("ROW", rows, "a row number (7), a range (3-9) or a glob over row names ('12_*', 7_target)")
      ->required(required);
}

// The IsMember check lets only "bmp" and "png" through, so whatever is not "png" here is "bmp".
ImageFormat FileOptions::Format() const { return format == "png" ? ImageFormat::kPng : ImageFormat::kBmp; }

void AddFileOptions(CLI::App* command, FileOptions& files) {
  command->add_option("--format", files.format, "bmp (the default) or png")
      ->check(CLI::IsMember({"bmp", "png"}))
      ->option_text("bmp|png");
  command->add_option("--dir", files.folder, "the folder of the rows' files (the working folder by default)")
      ->option_text("DIR");
}

int CheckFolder(const FileOptions& files) {
  std::error_code ignored;
  // With an error_code, is_directory returns false instead of throwing, so a missing folder and
  // one that cannot be examined are both refused. An empty name is the working folder and is not
  // looked up.
  if (files.folder.empty() || std::filesystem::is_directory(NativePath(files.folder), ignored)) return 0;
  std::cerr << "pluckor-cli: --dir: " << files.folder << " is no folder\n";
  return kUsageError;
}

void AddWriteBackArguments(CLI::App* command, WriteBackArguments& arguments) {
  AddFileOptions(command, arguments.files);
  // ARCHIVE has to be added before ROW, as positionals are filled in the order they are added.
  AddArchive(command, arguments.archive);
  AddRows(command, arguments.rows, true);
  command->add_flag("--every-copy", arguments.everyCopy,
                    "write each row's file into every other row of ARCHIVE that holds a copy of its texture too");
}

int WithScannedRows(const std::string& typed, const std::function<int(PlainTextureList&, ArchiveBytes&)>& command) {
  const std::string archive = OnDiskName(typed);
  // These two live only until this function returns, so the command must not keep references to
  // them.
  PlainTextureList list;
  ArchiveBytes bytes;
  const Outcome scan = ScanArchive(archive, list, bytes);
  if (scan.failed()) return Fail(scan.message);
  // An unknown name only brings a warning; the command still runs on whatever the scan listed.
  if (!IsKnownArchiveName(archive)) WarnOfUnknownName(archive);
  return command(list, bytes);
}

int WithSelectedRows(const std::string& archive, const std::vector<std::string>& rows, const RowCommand& command) {
  return WithScannedRows(archive, [&](PlainTextureList& list, ArchiveBytes& bytes) {
    std::vector<int> numbers;
    // The try holds the selection alone, so that an error raised by the command itself is not
    // reported as a wrong ROW.
    try {
      numbers = SelectRows(list, rows);
    } catch (const SelectionError& error) {
      std::cerr << "pluckor-cli: " << error.what() << '\n';
      return kUsageError;
    }
    return command(list, numbers, bytes);
  });
}

}  // namespace pluckor::cli
