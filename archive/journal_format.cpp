#include "archive/journal_format.h"

#include <optional>

namespace pluckor::journal {

std::int64_t EntryHead::RowCount() const {
  std::int64_t rows = 0;
  for (const BlockSpan& block : blocks) rows += block.rows;
  return rows;
}

void PutArchiveState(ByteArray& bytes, const ArchiveState& state) {
  PutLE(bytes, static_cast<std::uint64_t>(state.size), 8);
  PutLE(bytes, static_cast<std::uint64_t>(state.modifiedNanoseconds), 8);
  PutLE(bytes, static_cast<std::uint64_t>(state.changedNanoseconds), 8);
}

ArchiveState GetArchiveState(const std::uint8_t* bytes) {
  return {static_cast<std::int64_t>(GetLE(bytes, 8)), static_cast<std::int64_t>(GetLE(bytes + 8, 8)),
          static_cast<std::int64_t>(GetLE(bytes + 16, 8))};
}

ByteArray EncodeState(const EntryStatus& status) {
  ByteArray block;
  PutLE(block, static_cast<std::uint32_t>(status.state), 4);
  PutLE(block, static_cast<std::uint64_t>(status.blocks), 4);
  PutLE(block, static_cast<std::uint64_t>(status.rowsWritten), 4);
  PutArchiveState(block, status.after);
  PutLE(block, Crc32(0, block.data(), kStateSize - kCrcSize), 4);
  return block;
}

std::optional<EntryStatus> DecodeState(const std::uint8_t* block) {
  const auto state = static_cast<std::uint32_t>(GetLE(block, 4));
  if (static_cast<std::uint32_t>(GetLE(block + kStateSize - kCrcSize, 4)) != Crc32(0, block, kStateSize - kCrcSize) ||
      state > static_cast<std::uint32_t>(EntryState::kUndone)) {
    return std::nullopt;
  }
  const ArchiveState after = GetArchiveState(block + 12);
  if (after.size < 0) return std::nullopt;
  return EntryStatus{static_cast<EntryState>(state), static_cast<std::int64_t>(GetLE(block + 4, 4)),
                     static_cast<std::int64_t>(GetLE(block + 8, 4)), after};
}

std::int64_t StatePadding(std::int64_t entryStart) {
  // An entry at 500 would have its state at 505, ending at 521, so 7 zero bytes move it to 512.
  // Padding is at most 15, which fits its one length byte.
  const std::int64_t within = (entryStart + kTagSize + 1) % kSectorSize;
  return within + kStateSize <= kSectorSize ? 0 : kSectorSize - within;
}

ByteArray EncodeHead(const std::string& command, const ArchiveStamp& archive, std::int64_t beganNanoseconds,
                     std::int64_t plannedRows, std::int64_t entryStart) {
  ByteArray head(kEntryTag.begin(), kEntryTag.end());
  const std::int64_t padding = StatePadding(entryStart);
  head.push_back(static_cast<std::uint8_t>(padding));
  head.insert(head.end(), static_cast<std::size_t>(padding), 0);
  const auto stateAt = head.size();
  const ByteArray state = EncodeState({});
  head.insert(head.end(), state.begin(), state.end());
  PutLE(head, archive.device, 8);
  PutLE(head, archive.inode, 8);
  PutArchiveState(head, archive.before);
  PutLE(head, static_cast<std::uint64_t>(beganNanoseconds), 8);
  PutLE(head, static_cast<std::uint64_t>(plannedRows), 4);
  PutLE(head, command.size(), 2);
  head.insert(head.end(), command.begin(), command.end());
  // The state is rewritten in place and carries its own checksum.
  std::uint32_t crc = Crc32(0, head.data(), static_cast<std::int64_t>(stateAt));
  crc = Crc32(crc, head.data() + stateAt + kStateSize, static_cast<std::int64_t>(head.size() - stateAt) - kStateSize);
  PutLE(head, crc, 4);
  return head;
}

}  // namespace pluckor::journal
