#include "archive/in_place_write.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "archive/archive_lock.h"
#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/journal_format.h"
#include "archive/journal_restore.h"
#include "archive/parallel_for.h"
#include "archive/undo_journal.h"

namespace pluckor {
namespace {

using journal::EntryHead;
using journal::EntryState;
using journal::UndoJournal;

std::string Rows(std::size_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

// Every range must lie inside the archive, and no two may overlap: ranges
// written twice in one command would leave undo unsure which old bytes are
// the right ones.
void RequireInsideAndApart(const std::string& archiveName, const std::vector<PlannedWrite>& plan, std::int64_t size) {
  for (const PlannedWrite& write : plan) {
    if (!RangeFits(write.offset, write.length, size)) {
      throw FailureError({archiveName, write.offset,
                          "row " + write.rowText + ": its " + std::to_string(write.length) +
                              " bytes do not lie inside the archive (length " + std::to_string(size) +
                              "); nothing was written"});
    }
    if (write.rowText.size() > journal::kLongestText) {
      throw FailureError({archiveName, write.offset,
                          "a row's name is longer than the journal holds (65535 bytes); nothing was written"});
    }
  }
  std::vector<std::size_t> order(plan.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return plan[a].offset < plan[b].offset; });
  // In offset order, the range that reaches furthest so far tells whether
  // the next one starts inside an earlier one: its neighbour may be short.
  const PlannedWrite* furthest = nullptr;
  for (const std::size_t k : order) {
    const PlannedWrite& write = plan[k];
    if (write.length == 0) continue;
    if (furthest && furthest->offset + furthest->length > write.offset) {
      throw FailureError({archiveName, write.offset,
                          "row " + write.rowText + ": its bytes overlap those of row " + furthest->rowText +
                              "; nothing was written"});
    }
    if (!furthest || write.offset + write.length > furthest->offset + furthest->length) furthest = &write;
  }
}

// What the journal shows before this command adds to it.
std::vector<std::string> NoticesOf(UndoJournal& journal, const std::string& archiveName) {
  std::vector<std::string> notices;
  if (std::optional<std::string> torn = journal.DropTornTail()) notices.push_back(std::move(*torn));
  const std::vector<EntryHead>& entries = journal.index().entries;
  if (entries.empty() || entries.back().status.state == EntryState::kFinished) return notices;
  const EntryHead& last = entries.back();
  const std::string what = "\"" + last.command + "\" on " + Rows(static_cast<std::size_t>(last.plannedRows)) + " of " +
                           archiveName;
  // The state tells which way the interrupted work was going: kWriting means rows were going in,
  // any other unfinished state that an undo was taking them out.
  notices.push_back(last.status.state == EntryState::kWriting
                        ? "An earlier " + what + " did not finish; Undo puts back what it wrote."
                        : "An undo of " + what + " did not finish; Undo finishes it.");
  return notices;
}

void WriteRow(const LockedArchive& archive, const PlannedWrite& write, const std::uint8_t* bytes) {
  try {
    file_access::WriteAt(archive.path(), archive.file(), bytes, write.length, write.offset);
  } catch (const FailureError& error) {
    throw FailureError({error.failure().file, error.failure().position, "row " + write.rowText + ": " + error.failure().reason});
  }
}

// Drops the entry of a command that failed, and the journal with it when
// the command created it: a failed command leaves the journal as it found it.
void ForgetEntry(UndoJournal& journal, const LockedArchive& archive) {
  if (journal.created()) {
    journal.DropLast();
    return;
  }
  journal.CutLast();
  journal.RecordArchive(archive.Identity());
}

// After a failure once rows may have been written: puts back what the
// command wrote and drops its entry, and says how that went.
std::string RollBack(const LockedArchive& archive, UndoJournal& journal, const EntryHead& entry) {
  try {
    const std::vector<journal::JournalRow> rows = journal.reader().Rows(entry);
    journal::PutBackOldBytes(archive, journal.reader(), rows, journal::CompareRows(archive, journal.reader(), rows));
    ForgetEntry(journal, archive);
    return "; nothing was changed: what the command had written was put back";
  } catch (const FailureError& error) {
    return "; putting back what the command had written failed too (" + std::string(error.what()) +
           "), so Undo puts it back";
  }
}

// The rows of the batch from `first` on: as many as fit `batchBytes`, one
// at least. Its bytes, and what they take in a journal block.
struct Batch {
  std::size_t next = 0;  // one past its last row
  std::int64_t bytes = 0;
  std::int64_t encoded = 0;
};

Batch BatchFrom(const std::vector<PlannedWrite>& plan, std::size_t first, std::int64_t batchBytes) {
  Batch batch{first, 0, 0};
  for (; batch.next < plan.size() && (batch.next == first || batch.bytes + plan[batch.next].length <= batchBytes);
       ++batch.next) {
    const PlannedWrite& write = plan[batch.next];
    batch.bytes += write.length;
    batch.encoded += journal::kRowFixedSize + static_cast<std::int64_t>(write.rowText.size()) + write.length;
  }
  return batch;
}

// Reads the old bytes of the batch from `first` on into `block`.
Batch ReadBatch(const LockedArchive& archive, const std::vector<PlannedWrite>& plan, std::size_t first,
                std::int64_t batchBytes, journal::BlockWriter& block) {
  const Batch batch = BatchFrom(plan, first, batchBytes);
  block.Clear(batch.encoded);
  for (std::size_t k = first; k < batch.next; ++k) {
    const PlannedWrite& write = plan[k];
    std::uint8_t* old = block.AddRow(write.rowText, write.offset, write.length);
    file_access::ReadAt(archive.path(), archive.file(), old, write.length, write.offset);
  }
  return batch;
}

}  // namespace

int WriteInPlace(ArchiveBytes& scanned, const std::string& command, const std::vector<PlannedWrite>& plan,
                 const NewBytesOf& newBytesOf, const RowProgress& progress, InPlaceReport* report,
                 std::int64_t batchBytes, int threads) {
  const LockedArchive archive(scanned.name);
  const FileIdentity now = archive.Identity();
  if (now != scanned.identity) throw ChangedOnDisk(scanned.name);
  RequireInsideAndApart(scanned.name, plan, now.size);
  std::optional<UndoJournal> journal;
  try {
    journal = plan.empty() ? UndoJournal::OpenIfPresent(scanned.name, now) : UndoJournal::OpenOrCreate(scanned.name, now);
  } catch (const FailureError& error) {
    if (plan.empty()) throw;
    Failure failure = error.failure();
    failure.reason += "; nothing was written into " + scanned.name;
    throw FailureError(failure);
  }
  InPlaceReport result;
  if (journal) {
    if (!plan.empty()) journal->RequireUndamaged("nothing was written into " + scanned.name + "; the file is kept");
    result.notices = NoticesOf(*journal, scanned.name);
  }

  const auto total = static_cast<int>(plan.size());
  int done = 0;
  if (total > 0) {
    const journal::ArchiveStamp stamp = journal::ArchiveStamp::Of(now);
    // Both buffers are taken once at the largest batch's size: grown batch
    // by batch, the blocks given back would stay in the process's heap.
    journal::BlockWriter block;
    ByteArray newBytes;
    Batch largest;
    for (std::size_t first = 0; first < plan.size();) {
      const Batch batch = BatchFrom(plan, first, batchBytes);
      largest.bytes = std::max(largest.bytes, batch.bytes);
      largest.encoded = std::max(largest.encoded, batch.encoded);
      first = batch.next;
    }
    block.Clear(largest.encoded);
    newBytes.reserve(static_cast<std::size_t>(largest.bytes));
    EntryHead* entry = nullptr;
    bool stopped = false;
    try {
      for (std::size_t first = 0; first < plan.size() && !stopped;) {
        const std::size_t next = ReadBatch(archive, plan, first, batchBytes, block).next;
        std::vector<std::int64_t> at;
        std::int64_t length = 0;
        for (std::size_t k = first; k < next; ++k) {
          at.push_back(length);
          length += plan[k].length;
        }
        newBytes.resize(static_cast<std::size_t>(length));
        ForEachInParallel(next - first, threads, [&](std::size_t row) {
          const std::size_t k = first + row;
          const std::span<std::uint8_t> out(newBytes.data() + at[row], static_cast<std::size_t>(plan[k].length));
          newBytesOf(k, block.OldBytes(row), out);
          block.SetNewBytesCrc(row, journal::Crc32(0, out.data(), plan[k].length));
        });
        const ByteArray& encoded = block.Finish();
        try {
          if (!entry) {
            entry = &journal->Begin(command, stamp, total, encoded);
          } else {
            journal->AppendBlock(*entry, encoded);
          }
          journal->CountBlock(*entry);
        } catch (const FailureError& error) {
          if (!entry || entry->blocks.empty()) {
            throw FailureError({error.failure().file, error.failure().position,
                                error.failure().reason + "; nothing was written into " + scanned.name});
          }
          throw;
        }
        for (std::size_t k = first; k < next && !stopped; ++k) {
          WriteRow(archive, plan[k], newBytes.data() + at[k - first]);
          ++done;
          stopped = progress && !progress(done, total);
        }
        first = next;
      }
      archive.SyncData();
      journal->SetStatus(*entry, {EntryState::kFinished, static_cast<std::int64_t>(entry->blocks.size()), done,
                                  journal::ArchiveState::Of(archive.Identity())});
    } catch (const FailureError& error) {
      if (!entry || entry->blocks.empty()) {
        // Not a byte of the archive was written; an entry begun but never
        // counted would be cut as a torn end by the next command anyway.
        try {
          if (entry) {
            ForgetEntry(*journal, archive);
          } else if (journal->created()) {
            journal->RemoveIfEmpty();
          }
        } catch (const FailureError&) {
        }
        throw;
      }
      const std::string rolledBack = RollBack(archive, *journal, *entry);
      scanned.identity = archive.Identity();
      throw FailureError({error.failure().file, error.failure().position, error.failure().reason + rolledBack});
    }
  }
  scanned.identity = archive.Identity();
  result.written = done;
  if (journal) result.journal = journal->Size();
  if (report) *report = std::move(result);
  return done;
}

int WriteRecordPatches(ArchiveBytes& scanned, const std::string& command, const std::vector<RecordPatch>& patches,
                       const RowProgress& progress, InPlaceReport* report, std::int64_t batchBytes) {
  std::vector<PlannedWrite> plan;
  plan.reserve(patches.size());
  for (const RecordPatch& patch : patches) {
    plan.push_back({patch.rowText, patch.offset, static_cast<std::int64_t>(patch.bytes.size())});
  }
  // The lambda can hold the patches by reference because WriteInPlace calls it only before
  // returning. Its copy fills the output exactly, since the length in the plan came from the same
  // bytes.
  return WriteInPlace(
      scanned, command, plan,
      [&](std::size_t index, std::span<const std::uint8_t>, std::span<std::uint8_t> out) {
        std::copy(patches[index].bytes.begin(), patches[index].bytes.end(), out.begin());
      },
      progress, report, batchBytes);
}

}  // namespace pluckor
