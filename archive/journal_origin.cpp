/*
 * Rebuilds what the archive held before the first command in its undo journal. Open takes the
 * archive's lock, checks the journal against the file as it is now, and hands both to the
 * constructor, which loads the rows of each entry and sorts them by archive offset. PutBack then
 * finds the rows overlapping a range by binary search and lays their old bytes over the caller's
 * buffer. The archive itself is never written. The lock stays held as long as the object lives, so
 * the row list keeps matching the file.
 */
#include "archive/journal_origin.h"

#include <algorithm>

#include "archive/failure.h"

namespace pluckor {

// The lock comes before the identity and the journal are read, so both describe one moment. A
// single entry made for another file refuses the whole journal, since its offsets would point into
// unrelated bytes.
std::optional<ArchiveBeforeJournal> ArchiveBeforeJournal::Open(const std::string& archivePath) {
  auto lock = std::make_unique<LockedArchive>(archivePath, ArchiveAccess::kRead);
  const FileIdentity now = lock->Identity();
  std::optional<journal::UndoJournal> journal = journal::UndoJournal::OpenIfPresent(archivePath, now, false);
  if (!journal) return std::nullopt;
  journal->RequireUndamaged("its commands' old bytes cannot be read");
  for (const journal::EntryHead& entry : journal->index().entries) {
    if (!entry.archive.SameFile(now)) {
      throw FailureError({archivePath, std::nullopt,
                          "is not the file that \"" + entry.command + "\" in " + journal->path() +
                              " wrote into (another device, inode or size), so the journal does not say what it "
                              "held before"});
    }
  }
  return ArchiveBeforeJournal(std::move(lock), std::move(*journal));
}

ArchiveBeforeJournal::ArchiveBeforeJournal(std::unique_ptr<LockedArchive> lock, journal::UndoJournal journal)
    : lock_(std::move(lock)), journal_(std::move(journal)) {
  const std::vector<journal::EntryHead>& entries = journal_.index().entries;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    // Rows passes over the old bytes only to check them; what is kept is where they lie in the
    // journal, so memory grows with the number of rows, not with their lengths.
    for (journal::JournalRow& row : journal_.reader().Rows(entries[k])) {
      longest_ = std::max(longest_, row.length);
      written_.push_back({k, std::move(row)});
    }
  }
  std::stable_sort(written_.begin(), written_.end(),
                   [](const Written& a, const Written& b) { return a.row.offset < b.row.offset; });
}

bool ArchiveBeforeJournal::WrittenOutsideCommands() const {
  using journal::EntryState;
  const std::vector<journal::EntryHead>& entries = journal_.index().entries;
  // Each finished command (and each undo, in the last one) records the
  // archive as it left it; one that never finished records nothing.
  const auto left = [](const journal::EntryHead& entry) {
    const EntryState state = entry.status.state;
    return state == EntryState::kFinished || state == EntryState::kUndoing || state == EntryState::kUndone;
  };
  // Neighbours are compared in pairs: if entry 0 finished leaving state A and entry 1 began from
  // state B, something else wrote in between. Writing the bound as k + 1 keeps it from wrapping
  // round when there are no entries.
  for (std::size_t k = 0; k + 1 < entries.size(); ++k) {
    if (left(entries[k]) && entries[k].status.after != entries[k + 1].archive.before) return true;
  }
  return !entries.empty() && entries.back().status.state == EntryState::kFinished &&
         entries.back().status.after != journal::ArchiveState::Of(lock_->Identity());
}

void ArchiveBeforeJournal::PutBack(std::int64_t offset, std::span<std::uint8_t> bytes) const {
  const auto end = offset + static_cast<std::int64_t>(bytes.size());
  // Rows that begin more than the longest row before `offset` end before it.
  auto from = std::lower_bound(written_.begin(), written_.end(), offset - longest_,
                               [](const Written& w, std::int64_t at) { return w.row.offset < at; });
  std::vector<const Written*> overlapping;
  // Sorting by offset lets the loop stop at the first row that begins at or past `end`. With a
  // longest row of 100 and `offset` 1000 the search starts at 900; a row of 100 bytes there ends
  // exactly at 1000 and is dropped by the test below.
  for (; from != written_.end() && from->row.offset < end; ++from) {
    if (from->row.offset + from->row.length > offset) overlapping.push_back(&*from);
  }
  // The latest command first, so that the earliest one's old bytes stay.
  std::stable_sort(overlapping.begin(), overlapping.end(),
                   [](const Written* a, const Written* b) { return a->entry > b->entry; });
  for (const Written* written : overlapping) {
    const journal::JournalRow& row = written->row;
    // Only the shared part is copied. For 100 bytes from 1000 and a row of 80 bytes at 950,
    // `first` is 1000 and `last` 1030: 30 old bytes, from the row's 50th on, go to the start of
    // `bytes`.
    const std::int64_t first = std::max(offset, row.offset);
    const std::int64_t last = std::min(end, row.offset + row.length);
    journal_.reader().ReadOldBytes(row, first - row.offset, bytes.data() + (first - offset), last - first);
  }
}

ByteArray ArchiveBeforeJournal::Before(std::int64_t offset, std::span<const std::uint8_t> now) const {
  ByteArray bytes(now.begin(), now.end());
  PutBack(offset, bytes);
  return bytes;
}

}  // namespace pluckor
