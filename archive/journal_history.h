#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/byte_array.h"
#include "archive/journal_format.h"

namespace pluckor {

// A range of the archive.
struct ArchiveRange {
  std::int64_t offset = 0;
  std::int64_t length = 0;
};

// The first range a command wrote, as its journal entry names it.
struct JournalRange {
  std::string rowText;
  std::int64_t offset = 0;  // in the archive
  std::int64_t length = 0;
};

// The bytes of the record that holds a command's first range, before the
// command wrote and after.
struct RecordBeforeAfter {
  ArchiveRange record;
  // The archive now with the old bytes of this command and of every later
  // one that wrote into the record put back, the earliest one's staying.
  ByteArray before;
  // The same from the later commands alone: the record as this command left
  // it, when `afterChecked`. Otherwise the range no longer holds what the
  // command wrote (it was undone, or another program wrote there), and
  // `after` is the record as the archive holds it now.
  ByteArray after;
  bool afterChecked = false;
};

// One command that an undo journal holds, as a list of them shows it.
struct JournalCommand {
  int number = 0;  // from 1, in the order the commands ran
  std::string command;
  // The rows it wrote: all of a finished command's; of one that did not
  // finish, those of the blocks it counted, which it may have reached.
  std::int64_t rows = 0;
  std::int64_t beganNanoseconds = 0;  // wall-clock time since 1970
  journal::EntryState state = journal::EntryState::kWriting;
  std::optional<JournalRange> firstRange;  // none when it counted no row
  // When asked for (ReadJournalHistory's `recordOf`): the record of its
  // first range, or why it cannot be shown.
  std::optional<RecordBeforeAfter> firstRecord;
  std::string noFirstRecord;
};

// Where the record lies that holds a command's first range, or nothing when
// no listed row holds it.
using RecordOfRange = std::function<std::optional<ArchiveRange>(const JournalRange&)>;

struct JournalHistory {
  std::vector<JournalCommand> commands;  // the intact ones, before any damage
  std::optional<std::string> damage;     // "CH.PAC.undo is damaged at byte 2245 (entry 2 of 3, "alpha")"
  // Read without waiting, and another command held the archive's lock, so
  // nothing was read.
  bool busy = false;
};

// How ReadJournalHistory reads. With `recordOf`, the newest commands also
// get the bytes of the record holding their first range (firstRecord), as
// long as those of all of them together take at most `recordBytes`; the
// journal's old bytes are read for those records alone, never whole.
struct HistoryReading {
  HistoryReading(RecordOfRange recordOf = {}, std::int64_t recordBytes = 0, bool waitForLock = true)
      : recordOf(std::move(recordOf)), recordBytes(recordBytes), waitForLock(waitForLock) {}

  RecordOfRange recordOf;
  std::int64_t recordBytes;
  // Whether to wait for another command that holds the archive's lock, as
  // a command does, or to give up at once (JournalHistory::busy).
  bool waitForLock;
};

// The commands in the journal of the archive at `archivePath`, read under
// the archive's lock; nothing when there is no journal. Throws FailureError
// when the file is not a journal of this version.
std::optional<JournalHistory> ReadJournalHistory(const std::string& archivePath, const HistoryReading& reading = {});

}  // namespace pluckor
