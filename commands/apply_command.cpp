/*
 * Plans a stack of texture packs against an archive and, when asked, writes it in place. Both
 * commands first require the archive to be unchanged, open the packs and let PlanPackStack decide
 * what happens to each row. Planning then only turns the rows into display lines, while applying
 * hands them to WritePlan, which settles conflicts, makes every record once as a check and makes
 * each again as it is written. RecordAfter gives a row's new bytes in both commands, so a preview
 * and a write come from the same steps.
 */
#include "commands/apply_command.h"

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

#include "archive/failure.h"
#include "archive/in_place_write.h"
#include "archive/parallel_for.h"
#include "commands/command_rows.h"
#include "commands/command_text.h"
#include "commands/journal_text.h"
#include "commands/loaded_packs.h"
#include "pack/pack_matching.h"
#include "texture/bmp_header.h"
#include "texture/record_bounds.h"

namespace pluckor {
namespace {

// Row numbers of a list start at 1, so 0 has no list entry to look up and the pack row's own name
// stands in. `row.by` is read only for an overridden row.
std::vector<PlanLine> LinesOf(const std::vector<PlannedRow>& plan, const TextureList& list,
                              const LoadedPacks& packs) {
  std::vector<PlanLine> lines;
  lines.reserve(plan.size());
  for (const PlannedRow& row : plan) {
    lines.push_back({row.action, row.number, row.number == 0 ? row.packed->name : list.Row(row.number).text,
                     packs.names[row.pack], row.action == PlanAction::kOverridden ? packs.names[row.by] : ""});
  }
  return lines;
}

// Looks its row up in the list, so it may be called only for a row with a real number, never for a
// missing one. The failure's position is the start of the listed record in the archive.
Failure ConflictOf(const PlannedRow& row, const TextureList& list, const ArchiveBytes& scanned,
                   const LoadedPacks& packs) {
  const TextureRow& listed = list.Row(row.number);
  return {scanned.name, TexturePlacement::Of(listed).offset,
          "holds neither the texture " + packs.names[row.pack] + " was made from (CRC-32 " +
              Crc32Text(row.packed->originalCrc32) + ") nor the one it brings (CRC-32 " +
              Crc32Text(row.packed->crc32) + ") but " + Crc32Text(row.crc32) +
              ": another mod or an edit changed it; it is row " + std::to_string(row.number) + " of the list",
          listed.text};
}

// The record that plan row `index` leaves over `base`, the row's record as
// the archive holds it: its pack's texture over `base`, or over what the
// earlier pack it was made from leaves.
ByteArray RecordAfter(const std::vector<PlannedRow>& plan, std::size_t index, const TextureList& list,
                      const ArchiveBytes& scanned, const LoadedPacks& packs, const TextureRecord& base) {
  const PlannedRow& row = plan[index];
  // `over` holds the plan index of the row that this one was made from. If row 5 is over row 2 and
  // row 2 is over nothing, the call for 5 first makes 2's record from `base`, then lays 5's
  // texture over that. The recursion ends at a row without `over`, so the chain must not loop.
  if (!row.over) return PackedRecord(packs.zips[row.pack], *row.packed, base);
  const TextureRow& listed = list.Row(row.number);
  const TextureRecord before =
      TextureRecord::FromBytes(RecordAfter(plan, *row.over, list, scanned, packs, base), TexturePlacement::Of(listed),
                               scanned.name, listed.text);
  return PackedRecord(packs.zips[row.pack], *row.packed, before);
}

// The same over the row's record as the archive holds it now.
ByteArray RecordAfter(const std::vector<PlannedRow>& plan, std::size_t index, const TextureList& list,
                      const ArchiveBytes& scanned, const LoadedPacks& packs) {
  // The base is read anew on each call. The read expects an archive that was checked before: both
  // commands call RequireUnchanged before they get here.
  return RecordAfter(plan, index, list, scanned, packs,
                     TextureRecord::ReadFromCheckedArchive(scanned, list.Row(plan[index].number)));
}

std::string PackList(const LoadedPacks& packs) {
  std::string text;
  for (std::size_t k = 0; k < packs.names.size(); ++k) {
    // Three packs give "a.zip, b.zip and c.zip", two give "a.zip and b.zip", and one gives its
    // bare name.
    text += (k == 0 ? "" : k + 1 == packs.names.size() ? " and " : ", ") + packs.names[k];
  }
  return text;
}

// "(2 already applied, 1 overridden)", or nothing.
std::string Tally(const std::vector<PlannedRow>& plan) {
  // Written rows are not among the kinds, as the sentence around the tally already speaks of them.
  // A kind without rows is left out.
  const struct {
    PlanAction action;
    const char* words;
  } kinds[] = {{PlanAction::kAlready, "already applied"},
               {PlanAction::kOverridden, "overridden"},
               {PlanAction::kConflict, "skipped for a conflict"},
               {PlanAction::kMissing, "missing"}};
  std::string text;
  for (const auto& kind : kinds) {
    const auto count = std::count_if(plan.begin(), plan.end(), [&](const PlannedRow& row) { return row.action == kind.action; });
    if (count > 0) text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + kind.words;
  }
  return text.empty() ? text : " (" + text + ")";
}

// Writes the stack's plan, the lines of which are made once it is done: they
// would take as much memory again as the rows while the batches are written.
Outcome WritePlan(const TextureList& list, ArchiveBytes& scanned, const LoadedPacks& packs,
                  const std::vector<PlannedRow>& plan, const ApplyOptions& options, Messages& messages) {
  const std::string from = PackList(packs);

  std::vector<Failure> conflicts;
  // `writes` holds plan indexes for RecordAfter, `numbers` the same rows' list numbers. Entry k of
  // `writes` and of `places` below must mean the same row, as the writer's callback uses one k for
  // both.
  std::vector<std::size_t> writes;
  std::vector<int> numbers;
  for (std::size_t k = 0; k < plan.size(); ++k) {
    if (plan[k].action == PlanAction::kConflict) conflicts.push_back(ConflictOf(plan[k], list, scanned, packs));
    if (plan[k].action != PlanAction::kWrite) continue;
    writes.push_back(k);
    numbers.push_back(plan[k].number);
  }
  // Tested after the whole plan was walked, so one refusal names every conflict. Past this point
  // `conflicts` has entries only when the options skip them.
  if (!conflicts.empty() && !options.skipConflicts) {
    return Outcome::Failed(std::move(conflicts), "", "Nothing was written into " + scanned.name + ".");
  }
  std::vector<std::string> skipped;
  for (const Failure& conflict : conflicts) skipped.push_back("Skipped: " + FailureLine(conflict));
  // Must come before the all_of below, which is true for an empty range and would report that all
  // 0 rows are already applied.
  if (plan.empty()) return Outcome::Completed(from + " holds no rows: nothing was written into " + scanned.name);
  if (writes.empty()) {
    // Three applied rows read "all 3 rows of a.zip already applied". Two applied and one
    // overridden read "nothing of a.zip to write (2 already applied, 1 overridden)".
    const bool allApplied = std::all_of(plan.begin(), plan.end(),
                                        [](const PlannedRow& row) { return row.action == PlanAction::kAlready; });
    return Outcome::Completed(
        "Nothing written into " + scanned.name + ": " +
            (allApplied ? (plan.size() == 1 ? "the row" : "all " + std::to_string(plan.size()) + " rows") +
                              " of " + from + " already applied"
                        : "nothing of " + from + " to write" + Tally(plan)),
        skipped);
  }
  RequireRecordsApart(list, numbers);

  // Every row's new record is made and checked on the pool before the
  // first write, so that a row the pack cannot give writes nothing; only
  // the rows' places are kept. Each batch's records are made again while
  // it is written. The writer keeps the bodies' old bytes, as the records'
  // headers stay as they are.
  std::vector<PlannedWrite> places;
  places.reserve(writes.size());
  for (const std::size_t k : writes) {
    const TextureRow& listed = list.Row(plan[k].number);
    const TexturePlacement placement = TexturePlacement::Of(listed);
    // The offset moves past the header and the length shrinks by as much, so the place still ends
    // where the record ends.
    places.push_back({listed.text, placement.offset + kRecordHeaderSize, placement.filesize - kRecordHeaderSize});
  }
  // Both passes make their records through this, so the write repeats the steps that the check
  // went through. `k` counts within `writes`, not within the plan.
  const auto recordOf = [&](std::size_t k) { return RecordAfter(plan, writes[k], list, scanned, packs); };
  const auto total = static_cast<int>(writes.size());
  // The record made here is dropped at once: the pass matters only for the errors it throws. The
  // user may still stop it, since no byte has been written yet.
  const bool checked = ForEachInParallel(
      writes.size(), kRowThreads, [&](std::size_t k) { recordOf(k); },
      [&](std::size_t done) { return messages.Progress(static_cast<int>(done), total); });
  if (!checked) {
    return Outcome::Cancelled("Applying " + from + " stopped before writing: nothing was written into " +
                              scanned.name + ".");
  }
  const auto bodyOf = [&](std::size_t k, std::span<const std::uint8_t>, std::span<std::uint8_t> out) {
    const ByteArray record = recordOf(k);
    // The copy below relies on this length. A longer record would run past the end of `out`, and a
    // shorter one would leave the end of the body unfilled.
    if (record.size() != out.size() + kRecordHeaderSize) {
      throw FailureError(
          {scanned.name, places[k].offset, "the pack gives a record of another length", places[k].rowText});
    }
    std::copy(record.begin() + kRecordHeaderSize, record.end(), out.begin());
  };
  // A stack goes in whole, so the writer is not stopped halfway; it still
  // shows how far it is.
  InPlaceReport report;
  const int written = WriteInPlace(
      scanned, "apply", places, bodyOf,
      [&](int done, int all) {
        messages.Progress(done, all);
        return true;
      },
      &report, kWriteBatchBytes, kRowThreads);
  // The writer's notices come first, then one line for each row skipped for a conflict.
  std::vector<std::string> notes = report.notices;
  notes.insert(notes.end(), skipped.begin(), skipped.end());
  return Outcome::Completed(CountOf(static_cast<std::size_t>(written), "row", "rows") + " written into " +
                                scanned.name + " from " + from + Tally(plan) + "; " +
                                JournalSizeLine(report.journal),
                            notes);
}

}  // namespace

// `lines` and `after` follow the plan's order, so entry k of one belongs to entry k of the other.
// `lines` is filled before any record is made, so it is already set if making one throws.
Outcome PlanTexturePacks(const TextureList& list, const ArchiveBytes& scanned, const std::vector<std::string>& packPaths,
                         PackMatch match, std::vector<PlanLine>& lines, std::vector<ByteArray>* after) {
  return RunCommand([&] {
    scanned.RequireUnchanged();
    const LoadedPacks packs = LoadedPacks::Open(packPaths, list);
    const std::vector<PlannedRow> plan = PlanPackStack(packs.manifests, packs.names, list, scanned, match);
    packs.RequireFilesHeld();
    lines = LinesOf(plan, list, packs);
    if (after) {
      // Sized for the whole plan, so that a row that writes nothing keeps an empty array in its
      // place and the indexes stay in step.
      after->assign(plan.size(), {});
      for (std::size_t k = 0; k < plan.size(); ++k) {
        if (plan[k].action == PlanAction::kWrite) (*after)[k] = RecordAfter(plan, k, list, scanned, packs);
      }
    }
    return Outcome::Completed();
  });
}

Outcome ApplyTexturePacks(const TextureList& list, ArchiveBytes& scanned, const std::vector<std::string>& packPaths,
                          const ApplyOptions& options, Messages& messages, std::vector<PlanLine>* lines) {
  return RunCommand([&] {
    scanned.RequireUnchanged();
    const LoadedPacks packs = LoadedPacks::Open(packPaths, list);
    const std::vector<PlannedRow> plan = PlanPackStack(packs.manifests, packs.names, list, scanned, options.match);
    packs.RequireFilesHeld();
    // Called on both ways out of WritePlan, a return and a throw, so the caller gets the plan even
    // when the write fails. A failure while opening the packs or planning comes earlier and leaves
    // `lines` untouched.
    const auto tell = [&] {
      if (lines) *lines = LinesOf(plan, list, packs);
    };
    Outcome outcome;
    try {
      outcome = WritePlan(list, scanned, packs, plan, options, messages);
    } catch (...) {
      tell();
      throw;
    }
    tell();
    return outcome;
  });
}

// The empty braces stand for the defaults of ApplyOptions, and `lines` stays null, so no plan
// lines are made.
Outcome ApplyTexturePack(const TextureList& list, ArchiveBytes& scanned, const std::string& packPath,
                         Messages& messages) {
  return ApplyTexturePacks(list, scanned, {packPath}, {}, messages);
}

}  // namespace pluckor
