#include "archive/in_place_write.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "archive/archive_lock.h"
#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/journal_format.h"
#include "archive/journal_restore.h"
#include "archive/undo_journal.h"

namespace pluckor {
namespace {

using journal::EntryHead;
using journal::EntryState;
using journal::UndoJournal;

std::string Rows(std::size_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

// Everything that can refuse the command is checked before the journal or
// the archive is touched.
void RequireWritable(const ArchiveBytes& scanned, const LockedArchive& archive,
                     const std::vector<RecordPatch>& patches) {
  const FileIdentity now = archive.Identity();
  if (now != scanned.identity) {
    throw ChangedOnDisk(scanned.name);
  }
  for (const RecordPatch& patch : patches) {
    const auto length = static_cast<std::int64_t>(patch.bytes.size());
    if (!RangeFits(patch.offset, length, now.size)) {
      throw FailureError({scanned.name, patch.offset,
                          "row " + patch.rowText + ": its " + std::to_string(length) +
                              " bytes do not lie inside the archive (length " + std::to_string(now.size) +
                              "); nothing was written"});
    }
  }
  // Ranges written twice in one command would leave undo unsure which old
  // bytes are the right ones.
  std::vector<std::size_t> order(patches.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return patches[a].offset < patches[b].offset; });
  for (std::size_t k = 1; k < order.size(); ++k) {
    const RecordPatch& before = patches[order[k - 1]];
    const RecordPatch& patch = patches[order[k]];
    if (!patch.bytes.empty() && before.offset + static_cast<std::int64_t>(before.bytes.size()) > patch.offset) {
      throw FailureError({scanned.name, patch.offset,
                          "row " + patch.rowText + ": its bytes overlap those of row " + before.rowText +
                              "; nothing was written"});
    }
  }
}

std::vector<journal::PlannedRow> PlanRows(const std::vector<RecordPatch>& patches) {
  std::vector<journal::PlannedRow> rows;
  rows.reserve(patches.size());
  for (const RecordPatch& patch : patches) {
    const auto length = static_cast<std::int64_t>(patch.bytes.size());
    rows.push_back({patch.rowText, patch.offset, length, journal::Crc32(0, patch.bytes.data(), length)});
  }
  return rows;
}

// What the journal shows before this command adds to it.
std::vector<std::string> NoticesOf(UndoJournal& journal, const std::string& archiveName) {
  std::vector<std::string> notices;
  if (std::optional<std::string> torn = journal.DropTornTail()) notices.push_back(std::move(*torn));
  const std::vector<EntryHead>& entries = journal.index().entries;
  if (entries.empty() || entries.back().state == EntryState::kFinished) return notices;
  try {
    const journal::JournalEntry entry = journal.reader().Read(entries.back());
    const std::string what = "\"" + entry.command + "\" on " + Rows(entry.rows.size()) + " of " + archiveName;
    notices.push_back(entry.head.state == EntryState::kUndoing
                          ? "An undo of " + what + " did not finish; Undo finishes it."
                          : "An earlier " + what + " did not finish; Undo puts back what it wrote.");
  } catch (const FailureError& error) {
    notices.push_back(std::string(error.what()) + "; Undo drops it.");
  }
  return notices;
}

void WritePatch(const LockedArchive& archive, const RecordPatch& patch) {
  try {
    file_access::WriteAt(archive.path(), archive.fd(), patch.bytes.data(), static_cast<std::int64_t>(patch.bytes.size()),
                         patch.offset);
  } catch (const FailureError& error) {
    throw FailureError({error.failure().file, error.failure().position, "row " + patch.rowText + ": " + error.failure().reason});
  }
}

// After a failed write: puts back what the command wrote and drops its
// entry, and says how that went.
std::string RollBack(ArchiveBytes& scanned, const LockedArchive& archive, UndoJournal& journal) {
  try {
    const journal::JournalEntry entry = journal.reader().Read(journal.index().entries.back());
    journal::PutBackOldBytes(archive, journal.reader(), entry, journal::CompareRows(archive, journal.reader(), entry));
    journal.DropLast();
    scanned.identity = archive.Identity();
    return "; nothing was changed: what the command had written was put back";
  } catch (const FailureError& error) {
    return "; putting back what the command had written failed too (" + std::string(error.what()) +
           "), so Undo puts it back";
  }
}

}  // namespace

std::string InPlaceReport::Describe() const {
  std::string text;
  for (const std::string& notice : notices) text += notice + "\n";
  return text + summary;
}

int WriteRecordPatches(ArchiveBytes& scanned, const std::string& command, const std::vector<RecordPatch>& patches,
                       const RowProgress& progress, InPlaceReport* report) {
  const LockedArchive archive(scanned.name);
  RequireWritable(scanned, archive, patches);
  std::optional<UndoJournal> journal =
      patches.empty() ? UndoJournal::OpenIfPresent(scanned.name) : UndoJournal::OpenOrCreate(scanned.name);
  InPlaceReport result;
  if (journal) result.notices = NoticesOf(*journal, scanned.name);

  const int total = static_cast<int>(patches.size());
  int done = 0;
  if (total > 0) {
    EntryHead head;
    try {
      head = journal->Append(command, PlanRows(patches), archive);
    } catch (const FailureError& error) {
      throw FailureError({error.failure().file, error.failure().position,
                          error.failure().reason + "; nothing was written into " + scanned.name});
    }
    try {
      for (const RecordPatch& patch : patches) {
        WritePatch(archive, patch);
        ++done;
        if (progress && !progress(done, total)) break;
      }
      archive.SyncData();
      journal->SetState(head, EntryState::kFinished, done);
    } catch (const FailureError& error) {
      throw FailureError({error.failure().file, error.failure().position,
                          error.failure().reason + RollBack(scanned, archive, *journal)});
    }
  }
  scanned.identity = archive.Identity();
  result.written = done;
  result.summary = Rows(static_cast<std::size_t>(done)) + " written into " + scanned.name;
  if (journal) {
    result.summary += "; " + journal->Summary();
    result.journalCommands = static_cast<int>(journal->index().entries.size());
  }
  if (report) *report = std::move(result);
  return done;
}

}  // namespace pluckor
