#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/journal_format.h"

namespace pluckor::journal {

// The entries of a journal by their heads, in file order.
struct JournalIndex {
  std::vector<EntryHead> entries;
  // Where the last whole entry ends; 0 when not even the magic is whole.
  std::int64_t intactEnd = 0;
  // The file's length, longer than intactEnd after a torn append.
  std::int64_t size = 0;
};

// Reads an undo journal strictly and within bounds: every length in it is
// checked against the bytes that the file still holds before anything is
// allocated or read for it, so a damaged or hostile journal fails with a
// message and never takes more memory than its own size.
class JournalReader {
 public:
  // `fd` is the open journal, `path` its name for failures.
  JournalReader(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  // The heads of the entries, without their bodies. The walk ends at the
  // first bytes that cannot begin a whole entry. A file that does not start
  // with the journal's magic (or a torn start of it) throws FailureError.
  JournalIndex Index() const;

  // The entry's command and rows, after checking the checksum of its body.
  // A damaged entry throws FailureError naming the journal and the entry's
  // position; such an entry is never applied.
  JournalEntry Read(const EntryHead& head) const;

  // `length` bytes of the row's old bytes, from the `from`th on.
  void ReadOldBytes(const JournalRow& row, std::int64_t from, std::uint8_t* out, std::int64_t length) const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_;
};

}  // namespace pluckor::journal
