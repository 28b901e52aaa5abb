#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/file_descriptor.h"
#include "archive/journal_format.h"
#include "archive/journal_reader.h"

namespace pluckor {

class LockedArchive;

namespace journal {

// A range that a command is about to write, as its journal entry records it.
struct PlannedRow {
  std::string text;
  std::int64_t offset = 0;
  std::int64_t length = 0;
  std::uint32_t newBytesCrc = 0;
};

// The undo journal of one archive, open for reading and writing. Its owner
// holds the archive's lock, which guards the journal too. The journal is
// never reached through a symbolic link, and every change to it is made
// durable (fsync) before the call returns.
class UndoJournal {
 public:
  // The journal of the archive at `archivePath`, or nothing when there is none.
  static std::optional<UndoJournal> OpenIfPresent(const std::string& archivePath);
  // The same, created empty when there is none.
  static UndoJournal OpenOrCreate(const std::string& archivePath);

  const std::string& path() const { return reader_.path(); }
  const JournalIndex& index() const { return index_; }
  const JournalReader& reader() const { return reader_; }

  // Cuts off what follows the last whole entry: an append torn by a crash,
  // whose command had not yet written into the archive. Returns a line for
  // the user when there was something to cut.
  std::optional<std::string> DropTornTail();

  // Appends an entry in state writing that holds, for each row, the bytes
  // that `archive` holds in its range now. On failure the journal is cut
  // back to what it was.
  EntryHead Append(const std::string& command, const std::vector<PlannedRow>& rows, const LockedArchive& archive);

  void SetState(EntryHead& head, EntryState state, std::int64_t rowsWritten);

  // Drops the last entry; the file goes when no entry is left.
  void DropLast();

  // "undo journal CH.PAC.undo: 2 commands, 5.1 KiB"
  std::string Summary() const;

 private:
  UndoJournal(std::string path, FileDescriptor descriptor);
  void Truncate(std::int64_t length);
  void Sync() const;

  FileDescriptor descriptor_;
  JournalReader reader_;
  JournalIndex index_;
};

}  // namespace journal
}  // namespace pluckor
