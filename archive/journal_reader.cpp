#include "archive/journal_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/regular_file.h"

namespace pluckor::journal {
namespace {

// Reads a run of the journal from front to back through a small buffer,
// taking the checksum of every byte it passes.
class Cursor {
 public:
  Cursor(const std::string& path, int fd, std::int64_t entry, std::int64_t from, std::int64_t end)
      : path_(path), fd_(fd), entry_(entry), position_(from), end_(end) {}

  std::int64_t position() const { return position_; }
  std::int64_t remaining() const { return end_ - position_; }
  std::uint32_t crc() const { return crc_; }

  std::uint64_t Number(int width) { return GetLE(Take(width), width); }

  std::string Text(std::int64_t length) {
    const std::uint8_t* bytes = Take(length);
    return std::string(bytes, bytes + length);
  }

  void Skip(std::int64_t length) {
    Require(length);
    while (length > 0) {
      const std::int64_t step = std::min<std::int64_t>(length, kBufferSize);
      Take(step);
      length -= step;
    }
  }

  [[noreturn]] void Damaged(const std::string& reason) const {
    throw FailureError({path_, entry_, "the entry is damaged (" + reason + "); it is never applied"});
  }

 private:
  static constexpr std::int64_t kBufferSize = 1 << 16;

  void Require(std::int64_t length) const {
    if (length < 0 || length > remaining()) {
      Damaged("a field of " + std::to_string(length) + " bytes runs past the entry's end");
    }
  }

  // The next `length` bytes, at most kBufferSize, read into the buffer.
  const std::uint8_t* Take(std::int64_t length) {
    Require(length);
    file_access::ReadAt(path_, fd_, buffer_.data(), length, position_);
    position_ += length;
    crc_ = Crc32(crc_, buffer_.data(), length);
    return buffer_.data();
  }

  const std::string& path_;
  int fd_;
  std::int64_t entry_;
  std::int64_t position_;
  std::int64_t end_;
  std::uint32_t crc_ = 0;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kBufferSize);
};

EntryState DecodeState(const std::uint8_t* block, std::int64_t& rowsWritten) {
  const auto state = static_cast<std::uint32_t>(GetLE(block, 4));
  rowsWritten = static_cast<std::int64_t>(GetLE(block + 4, 4));
  const bool intact = static_cast<std::uint32_t>(GetLE(block + 8, 4)) == Crc32(0, block, 8);
  if (!intact || state > static_cast<std::uint32_t>(EntryState::kUndoing)) {
    rowsWritten = 0;
    return EntryState::kWriting;
  }
  return static_cast<EntryState>(state);
}

}  // namespace

JournalIndex JournalReader::Index() const {
  JournalIndex index;
  index.size = file_access::IdentityOf(path_, fd_).size;
  const std::int64_t magicLength = std::min(index.size, kMagicSize);
  std::uint8_t magic[kMagicSize];
  file_access::ReadAt(path_, fd_, magic, magicLength, 0);
  if (std::memcmp(magic, kMagic.data(), static_cast<std::size_t>(magicLength)) != 0) {
    throw FailureError({path_, std::nullopt,
                        "is not an undo journal of this program; move it away and the next command starts a new one"});
  }
  if (magicLength < kMagicSize) return index;  // torn while it was being created

  std::int64_t position = kMagicSize;
  while (index.size - position >= kHeadSize + kCrcSize) {
    std::uint8_t head[kHeadSize];
    file_access::ReadAt(path_, fd_, head, kHeadSize, position);
    if (std::memcmp(head, kEntryTag.data(), kEntryTag.size()) != 0) break;
    const std::uint64_t bodyLength = GetLE(head + kStateAt + kStateSize, 8);
    if (bodyLength > static_cast<std::uint64_t>(index.size - position - kHeadSize - kCrcSize)) break;
    EntryHead entry;
    entry.start = position;
    entry.end = position + kHeadSize + static_cast<std::int64_t>(bodyLength) + kCrcSize;
    entry.state = DecodeState(head + kStateAt, entry.rowsWritten);
    index.entries.push_back(entry);
    position = entry.end;
  }
  index.intactEnd = position;
  return index;
}

JournalEntry JournalReader::Read(const EntryHead& head) const {
  // The checksum covers the body's length field and the body.
  Cursor cursor(path_, fd_, head.start, head.start + kStateAt + kStateSize, head.end - kCrcSize);
  JournalEntry entry;
  entry.head = head;
  cursor.Number(8);
  entry.command = cursor.Text(static_cast<std::int64_t>(cursor.Number(2)));
  const std::uint64_t count = cursor.Number(4);
  if (count > static_cast<std::uint64_t>(cursor.remaining() / kRowFixedSize)) {
    cursor.Damaged("it claims " + std::to_string(count) + " rows in " + std::to_string(cursor.remaining()) +
                   " bytes");
  }
  entry.rows.reserve(count);
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (std::uint64_t k = 0; k < count; ++k) {
    JournalRow row;
    row.text = cursor.Text(static_cast<std::int64_t>(cursor.Number(2)));
    const std::uint64_t offset = cursor.Number(8);
    const std::uint64_t length = cursor.Number(8);
    if (offset > kLargest || length > static_cast<std::uint64_t>(cursor.remaining())) {
      cursor.Damaged("row " + row.text + " claims " + std::to_string(length) + " bytes at " + std::to_string(offset));
    }
    row.offset = static_cast<std::int64_t>(offset);
    row.length = static_cast<std::int64_t>(length);
    row.newBytesCrc = static_cast<std::uint32_t>(cursor.Number(4));
    row.oldBytesAt = cursor.position();
    cursor.Skip(row.length);
    entry.rows.push_back(std::move(row));
  }
  if (cursor.remaining() != 0) cursor.Damaged(std::to_string(cursor.remaining()) + " bytes follow its last row");
  std::uint8_t stored[kCrcSize];
  file_access::ReadAt(path_, fd_, stored, kCrcSize, head.end - kCrcSize);
  if (static_cast<std::uint32_t>(GetLE(stored, kCrcSize)) != cursor.crc()) {
    throw FailureError({path_, head.start, "the entry fails its checksum; it is never applied"});
  }
  return entry;
}

void JournalReader::ReadOldBytes(const JournalRow& row, std::int64_t from, std::uint8_t* out,
                                 std::int64_t length) const {
  if (!RangeFits(from, length, row.length)) {
    throw FailureError({path_, row.oldBytesAt, "row " + row.text + ": no old bytes at " + std::to_string(from)});
  }
  file_access::ReadAt(path_, fd_, out, length, row.oldBytesAt + from);
}

}  // namespace pluckor::journal
