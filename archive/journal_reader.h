#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/journal_format.h"
#include "archive/system_calls.h"

namespace pluckor::journal {

// Where a journal first fails its checks.
struct JournalDamage {
  std::int64_t position = 0;
  int entry = 0;    // from 1
  int entries = 0;  // the entries the file seems to hold, this one and those found after it included
  std::string command;  // empty when the entry's head cannot be read
  std::string reason;
};

// The torn end of a journal when it is an entry of its own that never
// counted a block, so never wrote into the archive.
struct TornEntry {
  std::optional<EntryHead> head;  // when the file holds its head whole
};

// The entries of a journal by their heads, in file order, each checked
// whole: its head, its state and every block that its state counts.
struct JournalIndex {
  std::vector<EntryHead> entries;  // the intact ones before any damage
  // Where the intact entries end: the start of a torn append or of the
  // damage, or the file's end.
  std::int64_t intactEnd = 0;
  std::int64_t size = 0;
  std::optional<JournalDamage> damage;
  // Set when the torn end begins an entry; otherwise it is the uncounted
  // end of the last entry, a command that did not finish.
  std::optional<TornEntry> tornEntry;

  // Bytes after the intact entries that are the torn end of an append: what
  // a command appended before it wrote into the archive.
  std::int64_t TornBytes() const { return damage ? 0 : size - intactEnd; }
};

// Reads an undo journal strictly and within bounds: every length in it is
// checked against the bytes that the file still holds before anything is
// allocated or read for it, so a damaged or hostile journal is reported and
// never takes more memory than its own size.
class JournalReader {
 public:
  // `fd` is the open journal, `path` its name for failures.
  JournalReader(std::string path, FileHandle fd) : path_(std::move(path)), fd_(fd) {}

  // Walks the whole journal. A file that is not a journal of this version
  // (or a torn start of one) throws FailureError saying what it is; damage
  // inside a journal is returned, never thrown.
  JournalIndex Index() const;

  // The rows of the entry's counted blocks, in the order it wrote them.
  std::vector<JournalRow> Rows(const EntryHead& head) const;

  // Each row of the entry's counted blocks in the order it wrote them, its
  // fields only: the old bytes are passed over, not read. Stops when `visit`
  // returns false.
  void ForEachRow(const EntryHead& head, const std::function<bool(const JournalRow&)>& visit) const;

  // `length` bytes of the row's old bytes, from the `from`th on.
  void ReadOldBytes(const JournalRow& row, std::int64_t from, std::uint8_t* out, std::int64_t length) const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  FileHandle fd_;
};

}  // namespace pluckor::journal
