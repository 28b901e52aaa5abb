#pragma once

// What the subcommands of pluckor-cli share: how a subcommand tells main
// what to run, the arguments several of them take, and how a command's
// outcome is printed.

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_bytes.h"
#include "archive/texture_list.h"
#include "commands/import_command.h"
#include "commands/outcome.h"
#include "texture/image_format.h"

namespace pluckor::cli {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// What the command line asked for. The chosen subcommand's callback sets
// `run`; main runs it after changing into `directory`.
struct Invocation {
  std::string directory;  // -C
  std::function<int()> run;
};

// Parses the command line and runs what the chosen subcommand dispatched,
// in the folder of -C; returns the exit code. A chosen subcommand that
// dispatched nothing is an internal error.
int ParseAndRun(CLI::App& app, Invocation& invocation, int argc, const char* const* argv);

// Makes `run` what `invocation` runs when `command` is the one chosen.
void Dispatch(CLI::App* command, Invocation& invocation, std::function<int()> run);

// Prints `message` as pluckor-cli's failure and returns the exit code.
int Fail(const std::string& message);

// A failure goes to the error stream; anything else the command says, to
// the output.
int Finish(const Outcome& outcome);

void WarnOfUnknownName(const std::string& archive);

void AddArchive(CLI::App* command, std::string& archive);
void AddRows(CLI::App* command, std::vector<std::string>& rows, bool required);

// --format and --dir: the kind and the folder of the rows' files.
struct FileOptions {
  std::string format = "bmp";
  std::string folder;  // empty: the working folder

  ImageFormat Format() const;
};
void AddFileOptions(CLI::App* command, FileOptions& files);

// 0 when the folder of --dir is one; otherwise says why not and returns the
// usage error. Looked for only when the command runs, as it may be relative
// to the folder of -C.
int CheckFolder(const FileOptions& files);

// What import and watch both take: the rows' files, ARCHIVE, the rows, and
// --every-copy.
struct WriteBackArguments {
  FileOptions files;
  std::string archive;
  std::vector<std::string> rows;
  bool everyCopy = false;

  WriteBack Copies() const { return everyCopy ? WriteBack::kEveryCopy : WriteBack::kSelectedRows; }
};
void AddWriteBackArguments(CLI::App* command, WriteBackArguments& arguments);

// Scans `archive` under the name it has on disk and runs `command` on its
// rows; a failed scan is reported instead.
int WithScannedRows(const std::string& archive, const std::function<int(PlainTextureList&, ArchiveBytes&)>& command);

// The same, handing `command` the numbers of the `rows` named on the command
// line; a selection that names no row is reported instead.
using RowCommand = std::function<int(PlainTextureList& list, const std::vector<int>& rows, ArchiveBytes& archive)>;
int WithSelectedRows(const std::string& archive, const std::vector<std::string>& rows, const RowCommand& command);

}  // namespace pluckor::cli
