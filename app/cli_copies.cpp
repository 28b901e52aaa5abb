/*
 * Prints the groups of rows that hold the same texture, within one archive or across two.
 * PrintCopies keeps names, lists and bytes in vectors with a common index, so that k means the
 * same archive in each, and gives CopiesText pointers to the scanned data. A scan that fails ends
 * the command before any group is printed.
 */
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "app/cli_subcommands.h"
#include "app/console.h"
#include "archive/scan.h"
#include "commands/copies_command.h"
#include "commands/scan_command.h"

namespace pluckor::cli {
namespace {

struct CopiesArguments {
  std::string archive;
  std::string otherArchive;  // empty: copies within ARCHIVE alone
};

// Scans each archive and prints its groups of copies.
int PrintCopies(const std::vector<std::string>& typed) {
  std::vector<std::string> names;
  // Both vectors get their full size at once and are not resized later: archives keeps pointers to
  // their elements, which growth could move.
  std::vector<PlainTextureList> lists(typed.size());
  std::vector<ArchiveBytes> bytes(typed.size());
  std::vector<ListedArchive> archives;
  for (std::size_t k = 0; k < typed.size(); ++k) {
    names.push_back(OnDiskName(typed[k]));
    const Outcome scan = ScanArchive(names[k], lists[k], bytes[k]);
    if (scan.failed()) return Fail(scan.message);
    if (!IsKnownArchiveName(names[k])) WarnOfUnknownName(names[k]);
    archives.push_back({&lists[k], &bytes[k]});
  }
  // The same file under two names would list every row as its own copy.
  if (bytes.size() == 2 && bytes[0].identity.device == bytes[1].identity.device &&
      bytes[0].identity.inode == bytes[1].identity.inode) {
    // The test above compares device and inode rather than names, so two spellings of one path are
    // caught as well. This counts as misuse and exits with 2, not 1.
    std::cerr << "pluckor-cli: ARCHIVE2: " << names[1] << " is " << names[0]
              << " itself: name the other archive, or none for the copies within " << names[0] << '\n';
    return kUsageError;
  }
  const ListedText copies = CopiesText(archives, names);
  if (!console::WriteOut(copies.text)) return Fail(std::string("cannot write the copies: ") + std::strerror(errno));
  // The text is already out by now, so a failed outcome is reported after any groups that came
  // with it.
  return Finish(copies.outcome);
}

}  // namespace

void AddCopiesCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand(
      "copies",
      "Print each group of rows that hold copies of one texture, within ARCHIVE and across ARCHIVE2, as ARCHIVE:ROW:NAME");
  auto arguments = std::make_shared<CopiesArguments>();
  AddArchive(command, arguments->archive);
  command->add_option("ARCHIVE2", arguments->otherArchive, "the other archive, for copies across both too");
  Dispatch(command, invocation, [arguments] {
    std::vector<std::string> archives = {arguments->archive};
    // The order matters: ARCHIVE is element 0 and ARCHIVE2 element 1, as the message about two
    // names for one file expects.
    if (!arguments->otherArchive.empty()) archives.push_back(arguments->otherArchive);
    return PrintCopies(archives);
  });
}

}  // namespace pluckor::cli
