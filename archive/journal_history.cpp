#include "archive/journal_history.h"

#include <algorithm>

#include "archive/archive_lock.h"
#include "archive/file_access.h"
#include "archive/undo_journal.h"

namespace pluckor {
namespace {

ByteArray ReadRange(const LockedArchive& archive, const ArchiveRange& range) {
  ByteArray bytes(static_cast<std::size_t>(range.length));
  file_access::ReadAt(archive.path(), archive.file(), bytes.data(), range.length, range.offset);
  return bytes;
}

// Puts the old bytes of `row` over the part of `bytes`, the archive's bytes
// at `record`, that the row wrote.
void PutBackOverlap(const journal::JournalReader& reader, const journal::JournalRow& row, const ArchiveRange& record,
                    ByteArray& bytes) {
  // The record lies inside the archive and the row inside the journal, so
  // neither end overflows once the row is known to begin before the record
  // ends.
  const std::int64_t recordEnd = record.offset + record.length;
  if (row.offset >= recordEnd) return;
  const std::int64_t rowEnd = row.offset + row.length;
  if (rowEnd <= record.offset) return;
  const std::int64_t first = std::max(row.offset, record.offset);
  const std::int64_t last = std::min(rowEnd, recordEnd);
  reader.ReadOldBytes(row, first - row.offset, bytes.data() + (first - record.offset), last - first);
}

// Why the record of `command`'s first range is not read, or nothing when it
// is; `record` is where the list says it lies.
std::string RefusedRecord(const JournalRange& range, const std::optional<ArchiveRange>& record,
                          const LockedArchive& archive, std::int64_t archiveSize) {
  if (!record) return "no listed row holds byte " + std::to_string(range.offset) + " of " + archive.path();
  if (!RangeFits(record->offset, record->length, archiveSize)) {
    return "the record of " + range.rowText + " runs past the end of " + archive.path();
  }
  if (!RangeFits(range.offset - record->offset, range.length, record->length)) {
    return "the journal's " + std::to_string(range.length) + " bytes at " + std::to_string(range.offset) +
           " do not lie inside the record of " + range.rowText;
  }
  return {};
}

// Reads the records of the newest commands' first ranges, as far as
// `budget` bytes go, into `commands`.
void ReadFirstRecords(const LockedArchive& archive, const FileIdentity& now, const journal::UndoJournal& journal,
                      const std::vector<std::optional<journal::JournalRow>>& firstRows, const RecordOfRange& recordOf,
                      std::int64_t budget, std::vector<JournalCommand>& commands) {
  const std::vector<journal::EntryHead>& entries = journal.index().entries;
  std::vector<std::size_t> wanted;  // newest first
  for (std::size_t k = commands.size(); k-- > 0;) {
    JournalCommand& command = commands[k];
    if (!command.firstRange) {
      command.noFirstRecord = "it wrote no row";
      continue;
    }
    if (!entries[k].archive.SameFile(now)) {
      command.noFirstRecord = archive.path() + " is not the file it wrote into";
      continue;
    }
    const std::optional<ArchiveRange> record = recordOf(*command.firstRange);
    command.noFirstRecord = RefusedRecord(*command.firstRange, record, archive, now.size);
    if (!command.noFirstRecord.empty()) continue;
    if (record->length > budget / 2) {
      command.noFirstRecord = "too many bytes to show beside the newer commands";
      continue;
    }
    budget -= 2 * record->length;
    command.firstRecord = RecordBeforeAfter{*record, ReadRange(archive, *record), {}, false};
    wanted.push_back(k);
  }
  if (wanted.empty()) return;

  // One walk from the newest command back to the oldest one wanted: each
  // row's old bytes go over the records of its own command and the earlier
  // ones, so that the earliest command's stay. When the walk reaches a
  // wanted command, its record holds what the later commands found, which
  // is what it left; then its own rows make the record as it found it.
  std::size_t from = 0;  // wanted[from] on: the commands at or before the walk's
  for (std::size_t j = entries.size(); j-- > wanted.back();) {
    while (wanted[from] > j) ++from;
    if (wanted[from] == j) {
      RecordBeforeAfter& record = *commands[j].firstRecord;
      const journal::JournalRow& first = *firstRows[j];
      record.after = record.before;
      const std::uint8_t* range = record.after.data() + (first.offset - record.record.offset);
      record.afterChecked = journal::Crc32(0, range, first.length) == first.newBytesCrc;
      if (!record.afterChecked) record.after = ReadRange(archive, record.record);
    }
    journal.reader().ForEachRow(entries[j], [&](const journal::JournalRow& row) {
      for (std::size_t w = from; w < wanted.size(); ++w) {
        RecordBeforeAfter& record = *commands[wanted[w]].firstRecord;
        PutBackOverlap(journal.reader(), row, record.record, record.before);
      }
      return true;
    });
  }
}

}  // namespace

std::optional<JournalHistory> ReadJournalHistory(const std::string& archivePath, const HistoryReading& reading) {
  std::optional<LockedArchive> locked;
  if (reading.waitForLock) {
    locked.emplace(archivePath, ArchiveAccess::kRead);
  } else {
    locked = LockedArchive::TryForReading(archivePath);
    if (!locked) {
      JournalHistory busy;
      busy.busy = true;
      return busy;
    }
  }
  const LockedArchive& archive = *locked;
  const FileIdentity now = archive.Identity();
  const std::optional<journal::UndoJournal> journal = journal::UndoJournal::OpenIfPresent(archivePath, now, false);
  if (!journal) return std::nullopt;
  JournalHistory history;
  history.damage = journal->Damage();
  std::vector<std::optional<journal::JournalRow>> firstRows;
  int number = 0;
  for (const journal::EntryHead& entry : journal->index().entries) {
    const bool finished = entry.status.state != journal::EntryState::kWriting &&
                          entry.status.state != journal::EntryState::kUndoingInterrupted;
    JournalCommand command;
    command.number = ++number;
    command.command = entry.command;
    command.rows = finished ? entry.status.rowsWritten : entry.RowCount();
    command.beganNanoseconds = entry.beganNanoseconds;
    command.state = entry.status.state;
    std::optional<journal::JournalRow>& first = firstRows.emplace_back();
    journal->reader().ForEachRow(entry, [&](const journal::JournalRow& row) {
      first = row;
      return false;
    });
    if (first) command.firstRange = JournalRange{first->text, first->offset, first->length};
    history.commands.push_back(std::move(command));
  }
  if (reading.recordOf) {
    ReadFirstRecords(archive, now, *journal, firstRows, reading.recordOf, reading.recordBytes, history.commands);
  }
  return history;
}

}  // namespace pluckor
