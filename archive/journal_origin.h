#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_lock.h"
#include "archive/undo_journal.h"

namespace pluckor {

// The archive as it was before the first command of its undo journal: the
// old bytes of every range the journal's commands wrote, those of the
// earliest command where several wrote one range. Holds the archive's lock,
// so that no command writes while it is read.
class ArchiveBeforeJournal {
 public:
  // The journal of the archive at `archivePath`, or nothing when there is
  // none. Throws FailureError when it is not a journal of this version, is
  // damaged, or its commands wrote into another file than the archive is now.
  static std::optional<ArchiveBeforeJournal> Open(const std::string& archivePath);

  std::size_t commands() const { return journal_.index().entries.size(); }
  // Whether the archive was written outside the journal's commands since
  // the first: between two of them or after the last, by commands cut from
  // a damaged journal or by another program. Their old bytes are not in the
  // journal, so rows that only they changed look untouched.
  bool WrittenOutsideCommands() const;
  const std::string& journalPath() const { return journal_.path(); }

  // Writes over `bytes`, which the archive holds from `offset` now, what the
  // journal holds of them from before its first command.
  void PutBack(std::int64_t offset, std::span<std::uint8_t> bytes) const;
  // The same on a copy of `now`.
  ByteArray Before(std::int64_t offset, std::span<const std::uint8_t> now) const;

 private:
  struct Written {
    std::size_t entry;  // from 0, in the order the commands ran
    journal::JournalRow row;
  };

  ArchiveBeforeJournal(std::unique_ptr<LockedArchive> lock, journal::UndoJournal journal);

  std::unique_ptr<LockedArchive> lock_;
  journal::UndoJournal journal_;
  std::vector<Written> written_;  // by offset
  std::int64_t longest_ = 0;      // the longest row
};

}  // namespace pluckor
