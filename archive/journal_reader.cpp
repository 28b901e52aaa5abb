#include "archive/journal_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/regular_file.h"

namespace pluckor::journal {
namespace {

constexpr std::int64_t kBufferSize = std::int64_t{1} << 20;

// A part of the journal at `position` that fails its checks.
struct Broken {
  std::int64_t position;
  std::string reason;
};

// Reads a run of the journal from front to back through one buffer, taking
// the checksum of every byte it passes. Asking for more than the run holds
// is a Broken.
class Cursor {
 public:
  Cursor(const std::string& path, FileHandle fd, std::int64_t from, std::int64_t end)
      : path_(path), fd_(fd), position_(from), end_(end) {}

  std::int64_t position() const { return position_; }
  std::int64_t remaining() const { return end_ - position_; }
  std::uint32_t crc() const { return crc_; }
  void StartChecksum(std::uint32_t from = 0) { crc_ = from; }

  // The next `length` bytes, at most kBufferSize.
  const std::uint8_t* Take(std::int64_t length, std::int64_t structureAt) {
    if (length < 0 || length > remaining()) {
      throw Broken{structureAt, "it runs past the end of the file"};
    }
    if (position_ < bufferStart_ || position_ + length > bufferStart_ + bufferLength_) {
      bufferStart_ = position_;
      bufferLength_ = std::min(kBufferSize, remaining());
      buffer_.resize(static_cast<std::size_t>(kBufferSize));
      file_access::ReadAt(path_, fd_, buffer_.data(), bufferLength_, bufferStart_);
    }
    const std::uint8_t* bytes = buffer_.data() + (position_ - bufferStart_);
    crc_ = Crc32(crc_, bytes, length);
    position_ += length;
    return bytes;
  }

  std::uint64_t Number(int width, std::int64_t structureAt) { return GetLE(Take(width, structureAt), width); }

  std::string Text(std::int64_t length, std::int64_t structureAt) {
    const std::uint8_t* bytes = Take(length, structureAt);
    return std::string(bytes, bytes + length);
  }

  void Skip(std::int64_t length, std::int64_t structureAt) {
    if (length < 0 || length > remaining()) throw Broken{structureAt, "it runs past the end of the file"};
    while (length > 0) {
      const std::int64_t step = std::min(length, kBufferSize);
      Take(step, structureAt);
      length -= step;
    }
  }

 private:
  const std::string& path_;
  FileHandle fd_;
  std::int64_t position_;
  std::int64_t end_;
  std::uint32_t crc_ = 0;
  ByteArray buffer_;
  std::int64_t bufferStart_ = 0;
  std::int64_t bufferLength_ = 0;
};

// The head from its tag to its state: where the state lies, and the
// checksum of what comes before it.
std::uint32_t ReadHeadStart(Cursor& cursor, EntryHead& entry) {
  std::uint8_t bytes[kTagSize + 1];
  std::memcpy(bytes, cursor.Take(kTagSize + 1, entry.start), kTagSize + 1);
  if (std::memcmp(bytes, kEntryTag.data(), kTagSize) != 0) throw Broken{entry.start, "its bytes begin no entry"};
  const std::int64_t padding = bytes[kTagSize];
  if (padding != StatePadding(entry.start)) throw Broken{entry.start, "its head fails its checksum"};
  std::uint32_t crc = Crc32(0, bytes, kTagSize + 1);
  cursor.StartChecksum(crc);
  cursor.Skip(padding, entry.start);
  entry.stateAt = cursor.position();
  return cursor.crc();
}

// The head after the state: what it says and where it ends. `crc` is the
// checksum of the head before its state, which is rewritten in place and
// carries its own.
void ReadHeadFields(Cursor& cursor, std::uint32_t crc, EntryHead& entry) {
  const std::int64_t start = entry.start;
  cursor.StartChecksum(crc);
  entry.archive.device = cursor.Number(8, start);
  entry.archive.inode = cursor.Number(8, start);
  entry.archive.before = GetArchiveState(cursor.Take(kArchiveStateSize, start));
  entry.beganNanoseconds = static_cast<std::int64_t>(cursor.Number(8, start));
  entry.plannedRows = static_cast<std::int64_t>(cursor.Number(4, start));
  const std::string command = cursor.Text(static_cast<std::int64_t>(cursor.Number(2, start)), start);
  crc = cursor.crc();
  if (static_cast<std::uint32_t>(cursor.Number(4, start)) != crc || entry.archive.before.size < 0) {
    throw Broken{start, "its head fails its checksum"};
  }
  entry.command = command;
}

// One block from the cursor's position, checked whole; `rows` receives its
// rows when given.
BlockSpan ReadBlock(Cursor& cursor, std::vector<JournalRow>* rows) {
  BlockSpan block;
  block.start = cursor.position();
  cursor.StartChecksum();
  const std::uint64_t length = cursor.Number(8, block.start);
  if (length < static_cast<std::uint64_t>(kBlockFixedSize + kCrcSize) ||
      length - static_cast<std::uint64_t>(kBlockFixedSize) > static_cast<std::uint64_t>(cursor.remaining())) {
    throw Broken{block.start, "it runs past the end of the file"};
  }
  block.end = block.start + static_cast<std::int64_t>(length);
  const std::int64_t bodyEnd = block.end - kCrcSize;
  const std::uint64_t count = cursor.Number(4, block.start);
  if (count > static_cast<std::uint64_t>((bodyEnd - cursor.position()) / kRowFixedSize)) {
    throw Broken{block.start, "it claims " + std::to_string(count) + " rows in " +
                                  std::to_string(bodyEnd - cursor.position()) + " bytes"};
  }
  block.rows = static_cast<std::int64_t>(count);
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::int64_t at = cursor.position();
    JournalRow row;
    row.text = cursor.Text(static_cast<std::int64_t>(cursor.Number(2, block.start)), block.start);
    const std::uint64_t offset = cursor.Number(8, block.start);
    const std::uint64_t rowLength = cursor.Number(8, block.start);
    row.newBytesCrc = static_cast<std::uint32_t>(cursor.Number(4, block.start));
    // A range must end at an offset the archive's positions can hold.
    if (offset > kLargest || rowLength > kLargest - offset ||
        rowLength > static_cast<std::uint64_t>(std::max<std::int64_t>(bodyEnd - cursor.position(), 0))) {
      throw Broken{at, "row " + row.text + " claims " + std::to_string(rowLength) + " bytes at " + std::to_string(offset)};
    }
    row.offset = static_cast<std::int64_t>(offset);
    row.length = static_cast<std::int64_t>(rowLength);
    row.oldBytesAt = cursor.position();
    cursor.Skip(row.length, block.start);
    if (rows) rows->push_back(std::move(row));
  }
  if (cursor.position() != bodyEnd) {
    throw Broken{block.start, std::to_string(bodyEnd - cursor.position()) + " bytes follow its last row"};
  }
  const std::uint32_t crc = cursor.crc();
  if (static_cast<std::uint32_t>(cursor.Number(4, block.start)) != crc) {
    throw Broken{block.start, "it fails its checksum"};
  }
  return block;
}

// What the file holds of an entry that never counted a block: its head,
// when that is whole, and where its first append ends, when that is whole.
struct NeverBegun {
  std::optional<EntryHead> head;
  std::optional<std::int64_t> firstAppendEnd;
};

NeverBegun ReadNeverBegun(const std::string& path, FileHandle fd, std::int64_t start, std::int64_t size) {
  NeverBegun found;
  try {
    Cursor cursor(path, fd, start, size);
    EntryHead entry;
    entry.start = start;
    const std::uint32_t crc = ReadHeadStart(cursor, entry);
    cursor.Take(kStateSize, start);
    ReadHeadFields(cursor, crc, entry);
    found.head = std::move(entry);
    ReadBlock(cursor, nullptr);
    found.firstAppendEnd = cursor.position();
  } catch (const Broken&) {
  }
  return found;
}

// How many entries begin at or after `from`: heads that pass their checksum,
// found by their tag, for a journal whose walk stopped at damage.
int CountHeadsFrom(const std::string& path, FileHandle fd, std::int64_t from, std::int64_t size) {
  int found = 0;
  ByteArray buffer(static_cast<std::size_t>(kBufferSize));
  for (std::int64_t at = from; at < size;) {
    const std::int64_t length = std::min(kBufferSize, size - at);
    file_access::ReadAt(path, fd, buffer.data(), length, at);
    const std::int64_t last = length - kTagSize;
    for (std::int64_t k = 0; k <= last; ++k) {
      if (std::memcmp(buffer.data() + k, kEntryTag.data(), kTagSize) != 0) continue;
      try {
        Cursor cursor(path, fd, at + k, size);
        EntryHead entry;
        entry.start = at + k;
        const std::uint32_t crc = ReadHeadStart(cursor, entry);
        cursor.Take(kStateSize, entry.start);
        ReadHeadFields(cursor, crc, entry);
        ++found;
      } catch (const Broken&) {
      }
    }
    // A tag split across two reads is found by the next one.
    at += std::max<std::int64_t>(last + 1, 1);
  }
  return found;
}

// Refuses a file that is not a journal of this version; false while even its
// magic is torn.
bool RequireMagic(const std::string& path, FileHandle fd, std::int64_t size) {
  const std::int64_t length = std::min(size, kMagicSize);
  std::uint8_t magic[kMagicSize];
  file_access::ReadAt(path, fd, magic, length, 0);
  const auto starts = [&](const auto& expected) {
    return std::memcmp(magic, expected.data(), static_cast<std::size_t>(length)) == 0;
  };
  if (length == kMagicSize && std::any_of(kEarlierMagics.begin(), kEarlierMagics.end(), starts)) {
    throw FailureError({path, std::nullopt,
                        "is the undo journal of an earlier version of this program, which this one cannot read: "
                        "undo with that version, or move the file away and the next command starts a new one"});
  }
  if (!starts(kMagic)) {
    throw FailureError({path, std::nullopt,
                        "is not an undo journal of this program; move it away and the next command starts a new one"});
  }
  return length == kMagicSize;
}

}  // namespace

JournalIndex JournalReader::Index() const {
  JournalIndex index;
  index.size = file_access::IdentityOf(path_, fd_).size;
  if (!RequireMagic(path_, fd_, index.size)) return index;  // torn while it was being created

  std::int64_t position = kMagicSize;
  std::string command;
  try {
    while (position < index.size) {
      command.clear();
      Cursor cursor(path_, fd_, position, index.size);
      EntryHead entry;
      entry.start = position;
      if (cursor.remaining() < kTagSize + 1 + StatePadding(position) + kStateSize) {
        // An append cut before its state was whole: the command wrote nothing.
        const std::int64_t left = cursor.remaining();
        const std::uint8_t* bytes = cursor.Take(left, position);
        if (std::memcmp(bytes, kEntryTag.data(), static_cast<std::size_t>(std::min(left, kTagSize))) != 0) {
          throw Broken{position, "its bytes begin no entry"};
        }
        index.tornEntry = TornEntry{};
        break;
      }
      const std::uint32_t headCrc = ReadHeadStart(cursor, entry);
      const std::optional<EntryStatus> status = DecodeState(cursor.Take(kStateSize, position));
      if (!status) throw Broken{entry.stateAt, "its state fails its checksum"};

      if (status->state == EntryState::kWriting && status->blocks == 0) {
        // Its command had not written a byte of the archive: whatever of it
        // the file holds is the torn end of its append, unless more follows
        // its first append, which no command would have written.
        NeverBegun torn = ReadNeverBegun(path_, fd_, position, index.size);
        if (torn.firstAppendEnd && *torn.firstAppendEnd < index.size) {
          throw Broken{*torn.firstAppendEnd, "bytes follow an entry that was never begun"};
        }
        index.tornEntry = TornEntry{};
        if (torn.head) index.tornEntry->head = std::move(torn.head);
        break;
      }
      entry.status = *status;
      ReadHeadFields(cursor, headCrc, entry);
      command = entry.command;
      for (std::int64_t k = 0; k < status->blocks; ++k) entry.blocks.push_back(ReadBlock(cursor, nullptr));
      entry.end = cursor.position();
      if (status->state != EntryState::kWriting && entry.status.rowsWritten > entry.RowCount()) {
        throw Broken{entry.stateAt, "its state counts more rows than it holds"};
      }
      index.entries.push_back(std::move(entry));
      position = cursor.position();
      if (status->state == EntryState::kWriting && position < index.size) {
        // After the counted blocks of a command that did not finish: a
        // block it had not counted yet, so never wrote, or the next entry.
        std::uint8_t next[kTagSize] = {};
        file_access::ReadAt(path_, fd_, next, std::min(kTagSize, index.size - position), position);
        if (std::memcmp(next, kEntryTag.data(), kTagSize) == 0) continue;
        try {
          Cursor block(path_, fd_, position, index.size);
          ReadBlock(block, nullptr);
          if (block.position() < index.size) throw Broken{block.position(), "bytes follow a block that was never counted"};
        } catch (const Broken& broken) {
          if (broken.reason.starts_with("bytes follow")) throw;
        }
        break;
      }
    }
  } catch (const Broken& broken) {
    const int number = static_cast<int>(index.entries.size()) + 1;
    index.damage = JournalDamage{broken.position, number,
                                 number + CountHeadsFrom(path_, fd_, position + 1, index.size), command, broken.reason};
  }
  index.intactEnd = position;
  return index;
}

std::vector<JournalRow> JournalReader::Rows(const EntryHead& head) const {
  std::vector<JournalRow> rows;
  rows.reserve(static_cast<std::size_t>(head.RowCount()));
  try {
    for (const BlockSpan& block : head.blocks) {
      Cursor cursor(path_, fd_, block.start, block.end);
      ReadBlock(cursor, &rows);
    }
  } catch (const Broken& broken) {
    // The walk checked every block; only a file changed since then fails.
    throw FailureError({path_, broken.position, "the entry changed since it was checked: " + broken.reason});
  }
  return rows;
}

void JournalReader::ForEachRow(const EntryHead& head, const std::function<bool(const JournalRow&)>& visit) const {
  // The walk checked every block; only a file changed since then fails.
  const auto changed = [&](std::int64_t at) {
    return FailureError({path_, at, "the entry changed since it was checked"});
  };
  for (const BlockSpan& block : head.blocks) {
    const std::int64_t bodyEnd = block.end - kCrcSize;
    std::int64_t at = block.start + kBlockFixedSize;
    for (std::int64_t k = 0; k < block.rows; ++k) {
      std::uint8_t fields[kRowFixedSize];
      if (!RangeFits(at, 2, bodyEnd)) throw changed(at);
      file_access::ReadAt(path_, fd_, fields, 2, at);
      JournalRow row;
      const auto textLength = static_cast<std::int64_t>(GetLE(fields, 2));
      if (!RangeFits(at + 2, textLength + kRowFixedSize - 2, bodyEnd)) throw changed(at);
      row.text.resize(static_cast<std::size_t>(textLength));
      file_access::ReadAt(path_, fd_, reinterpret_cast<std::uint8_t*>(row.text.data()), textLength, at + 2);
      file_access::ReadAt(path_, fd_, fields, kRowFixedSize - 2, at + 2 + textLength);
      const std::uint64_t offset = GetLE(fields, 8);
      const std::uint64_t length = GetLE(fields + 8, 8);
      row.newBytesCrc = static_cast<std::uint32_t>(GetLE(fields + 16, 4));
      row.oldBytesAt = at + textLength + kRowFixedSize;
      constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      if (offset > kLargest || length > kLargest - offset ||
          length > static_cast<std::uint64_t>(bodyEnd - row.oldBytesAt)) {
        throw changed(at);
      }
      row.offset = static_cast<std::int64_t>(offset);
      row.length = static_cast<std::int64_t>(length);
      at = row.oldBytesAt + row.length;
      if (!visit(row)) return;
    }
  }
}

void JournalReader::ReadOldBytes(const JournalRow& row, std::int64_t from, std::uint8_t* out,
                                 std::int64_t length) const {
  if (!RangeFits(from, length, row.length)) {
    throw FailureError({path_, row.oldBytesAt, "row " + row.text + ": no old bytes at " + std::to_string(from)});
  }
  file_access::ReadAt(path_, fd_, out, length, row.oldBytesAt + from);
}

}  // namespace pluckor::journal
