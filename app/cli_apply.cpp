/*
 * Writes texture packs into a scanned archive, or with --dry-run only prints what would be
 * written. Parsing fills ApplyArguments; the dispatched function scans the archive and hands its
 * rows to Apply, which chooses the match rule, runs the plan or the write, and turns the outcome
 * into text and an exit code. Both ways fill the same kind of plan lines: the dry run prints them,
 * while a real run searches them for conflicts and prints them only with --json.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/cli_subcommands.h"
#include "app/console.h"
#include "app/console_messages.h"
#include "commands/apply_command.h"
#include "commands/apply_plan_text.h"

namespace pluckor::cli {
namespace {

struct ApplyArguments {
  std::string archive;
  std::vector<std::string> packs;
  bool byContent = false;
  bool skipConflicts = false;
  bool dryRun = false;
  bool json = false;
};

// Prints the plan, or applies the stack. With --json the standard output
// holds JSON lines alone, and what the command says goes to the error stream.
int Apply(const TextureList& list, ArchiveBytes& archive, const ApplyArguments& arguments) {
  const PackMatch match = arguments.byContent ? PackMatch::kContent : PackMatch::kNameAndOffset;
  const auto print = [&](const std::vector<PlanLine>& lines) {
    return console::WriteOut(arguments.json ? PlanJson(lines) : PlanText(lines));
  };
  std::vector<PlanLine> lines;
  // The dry run returns from this block, before ApplyTexturePacks can be reached. Its exit code
  // depends on planning and printing alone: conflict lines in a printed plan do not change it.
  if (arguments.dryRun) {
    const Outcome planned = PlanTexturePacks(list, archive, arguments.packs, match, lines);
    if (planned.failed()) return Fail(planned.message);
    return print(lines) ? 0 : Fail(std::string("cannot write the plan: ") + std::strerror(errno));
  }
  ConsoleMessages messages(arguments.json ? std::cerr : std::cout);
  Outcome outcome =
      ApplyTexturePacks(list, archive, arguments.packs, {match, arguments.skipConflicts}, messages, &lines);
  // The advice needs both a failure and at least one conflict line, so a run that failed without
  // any conflict does not point the user to --skip-conflicts.
  if (outcome.failed() && std::any_of(lines.begin(), lines.end(), [](const PlanLine& line) {
        return line.action == PlanAction::kConflict;
      })) {
    outcome.message += "\nWith --skip-conflicts the other rows are written; --dry-run shows the whole plan.";
  }
  for (const Failure& failure : outcome.failures) {
    // Other kinds of failure are passed over, and the break below ends the search at the first
    // edited pack, so the message carries this advice once even when several packs were edited.
    if (failure.kind != FailureKind::kPackEdited) continue;
    outcome.message += "\nIf its PNG files were edited, pluckor-cli refresh " + arguments.archive + " " + failure.file +
                       ", run on the untouched archive the pack was made from, brings pack.json up to date.";
    break;
  }
  // Finish prints a success message to the standard output, where it would mix with the JSON
  // lines, so only the plain form may use it.
  if (!arguments.json) return Finish(outcome);
  // The lines go out before the failure is looked at, so a reader of the JSON still gets the rows
  // of an apply that was refused.
  if (!print(lines)) return Fail(std::string("cannot write the outcome: ") + std::strerror(errno));
  if (outcome.failed()) return Fail(outcome.message);
  if (!outcome.message.empty()) std::cerr << outcome.message << '\n';
  return 0;
}

}  // namespace

void AddApplyCommand(CLI::App& app, Invocation& invocation) {
  CLI::App* command = app.add_subcommand(
      "apply",
      "Write the textures of the packs into ARCHIVE in their order, where two bring one row the later winning, all "
      "or nothing, as one undo");
  auto arguments = std::make_shared<ApplyArguments>();
  // CLI11 fills positionals in the order they are added, so ARCHIVE must come before PACK: "apply
  // CH.PAC a.zip b.zip" gives the packs a.zip and b.zip, and b.zip wins a row that both bring.
  AddArchive(command, arguments->archive);
  command->add_option("PACK", arguments->packs, "texture packs written by pluckor-cli pack or the window, in order")
      ->required();
  command->add_flag("--by-content", arguments->byContent,
                    "find each pack row in every row whose record is the one the pack was made from (or brings), "
                    "whatever its name, offset or archive");
  command->add_flag("--skip-conflicts", arguments->skipConflicts,
                    "write the rows that do not conflict and list those that do, instead of refusing all");
  command->add_flag("--dry-run", arguments->dryRun,
                    "write nothing; print one line per row: write, already, conflict, overridden or missing, its "
                    "number, name and pack, and for overridden the pack that wins");
  command->add_flag("--json", arguments->json, "print the plan, or the outcome, as JSON lines");
  Dispatch(command, invocation, [arguments] {
    return WithScannedRows(arguments->archive, [&](PlainTextureList& list, ArchiveBytes& bytes) {
      return Apply(list, bytes, *arguments);
    });
  });
}

}  // namespace pluckor::cli
