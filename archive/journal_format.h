#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "archive/file_identity.h"

// The undo journal of an archive is the file <archive>.undo beside it. Before
// a command writes into the archive in place it appends one entry holding the
// old bytes of every range it is about to write; undo puts them back, the
// last command first, and drops the entry. Numbers are little-endian; times
// are nanoseconds since 1970:
//
//   journal = magic "pluckor-undo-v3\n", then the entries one after another
//   entry   = head | block ...
//   head    = "ENTR" | padding length u8 | padding (zero bytes) | state
//             | device u64 | inode u64 | archive | began i64 | rows planned u32
//             | command length u16 | command | CRC-32 of the head but its state u32
//   state   = state u32 | blocks committed u32 | rows written u32 | archive
//             | CRC-32 of the state before it u32
//   archive = size u64 | modification time i64 | change time i64
//   block   = block length u64 | row count u32 | row ... | CRC-32 of the block before it u32
//   row     = text length u16 | text | offset u64 | length u64
//             | CRC-32 of the new bytes u32 | the old bytes
//
// A command writes its rows a block at a time: the block is appended and
// made durable, then counted in the state (made durable too), and only then
// are its rows written into the archive. So the blocks that the state does
// not count never reached the archive: those at the end of an entry that did
// not finish belong to it, and an entry that counts none, at the end of the
// file, may be cut as the torn end of an append once the archive is shown
// to be as its head (or the last finished entry) found it; anything else
// that fails a check is damage. The state is rewritten in place as the
// command goes on: writing, then finished with the rows written and the
// archive as the command left it, or undoing while undo puts the bytes back.
// The head's archive is the file as the command found it, and its device,
// inode and size name the file the command wrote into, so that undo never
// writes into another one. The padding keeps the state inside one 512-byte
// sector, so that its rewrite is never torn: neither a kill nor a power cut
// leaves half of it.
namespace pluckor::journal {

inline constexpr std::int64_t kMagicSize = 16;
inline constexpr std::array<std::uint8_t, kMagicSize> kMagic = {'p', 'l', 'u', 'c', 'k', 'o', 'r', '-',
                                                                'u', 'n', 'd', 'o', '-', 'v', '3', '\n'};
// The journals of earlier releases: the first kept no checksum of its heads,
// the second no state of the archive.
inline constexpr std::array<std::array<std::uint8_t, kMagicSize>, 2> kEarlierMagics = {{
    {'p', 'l', 'u', 'c', 'k', 'o', 'r', '-', 'u', 'n', 'd', 'o', '-', 'v', '1', '\n'},
    {'p', 'l', 'u', 'c', 'k', 'o', 'r', '-', 'u', 'n', 'd', 'o', '-', 'v', '2', '\n'},
}};
inline constexpr std::array<std::uint8_t, 4> kEntryTag = {'E', 'N', 'T', 'R'};
inline constexpr std::int64_t kTagSize = 4;
inline constexpr std::int64_t kArchiveStateSize = 3 * 8;
inline constexpr std::int64_t kStateSize = 3 * 4 + kArchiveStateSize + 4;  // with its CRC-32
inline constexpr std::int64_t kSectorSize = 512;
// The head's fixed fields but its padding: tag, padding length, state,
// device, inode, archive, began, rows planned, command length.
inline constexpr std::int64_t kHeadFixedSize = kTagSize + 1 + kStateSize + 2 * 8 + kArchiveStateSize + 8 + 4 + 2;
inline constexpr std::int64_t kCrcSize = 4;
inline constexpr std::int64_t kBlockFixedSize = 8 + 4;
// A row's fixed fields: text length, offset, length, CRC-32.
inline constexpr std::int64_t kRowFixedSize = 2 + 8 + 8 + 4;
inline constexpr std::size_t kLongestText = 0xFFFF;

enum class EntryState : std::uint32_t {
  kWriting = 0,
  kFinished = 1,
  kUndoing = 2,             // an undo of a finished command
  kUndoingInterrupted = 3,  // an undo of a command that did not finish
  // Put back while later commands stay: its old bytes are in the archive,
  // and the undo of the last command passes over it.
  kUndone = 4,
};

// The archive's size and times: whatever writes into it changes them (the
// change time cannot be set back).
struct ArchiveState {
  std::int64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedNanoseconds = 0;

  static ArchiveState Of(const FileIdentity& identity) {
    return {identity.size, identity.modifiedNanoseconds, identity.changedNanoseconds};
  }
  bool operator==(const ArchiveState&) const = default;
};

struct EntryStatus {
  EntryState state = EntryState::kWriting;
  std::int64_t blocks = 0;       // blocks whose rows may be in the archive
  std::int64_t rowsWritten = 0;  // a finished command's rows, the first ones
  ArchiveState after;            // a finished command's archive as it left it

  bool operator==(const EntryStatus&) const = default;
};

// The archive a command wrote into, as it found it.
struct ArchiveStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  ArchiveState before;

  static ArchiveStamp Of(const FileIdentity& identity) {
    return {identity.device, identity.inode, ArchiveState::Of(identity)};
  }
  // The same file, of the same size: times change with any write, even
  // the tool's own.
  bool SameFile(const FileIdentity& identity) const {
    return device == identity.device && inode == identity.inode && before.size == identity.size;
  }
  bool operator==(const ArchiveStamp&) const = default;
};

// Where a block lies in the journal and how many rows it holds.
struct BlockSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;  // one past its CRC
  std::int64_t rows = 0;
};

// An entry as the walk over the journal found it, checked but for its rows.
struct EntryHead {
  std::int64_t start = 0;
  std::int64_t stateAt = 0;
  std::int64_t end = 0;  // one past its last counted block
  EntryStatus status;
  ArchiveStamp archive;
  std::int64_t beganNanoseconds = 0;  // wall-clock time since 1970
  std::int64_t plannedRows = 0;       // all the rows the command set out to write
  std::string command;
  std::vector<BlockSpan> blocks;  // the counted ones

  std::int64_t RowCount() const;
};

struct JournalRow {
  std::string text;
  std::int64_t offset = 0;  // in the archive
  std::int64_t length = 0;
  std::uint32_t newBytesCrc = 0;
  std::int64_t oldBytesAt = 0;  // in the journal
};

// The journal that belongs to the archive at `archivePath`.
inline std::string JournalPath(const std::string& archivePath) { return archivePath + ".undo"; }

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::int64_t length);

// The zero bytes after the tag of an entry that starts at `entryStart`: as
// many as keep its state inside one sector.
std::int64_t StatePadding(std::int64_t entryStart);

void PutArchiveState(ByteArray& bytes, const ArchiveState& state);
ArchiveState GetArchiveState(const std::uint8_t* bytes);

// The state block as it is written in place.
ByteArray EncodeState(const EntryStatus& status);
// The status in a state block, or nothing when it fails its checksum or
// names no state.
std::optional<EntryStatus> DecodeState(const std::uint8_t* block);

// The head of a new entry at `entryStart`, in state writing with no block
// counted.
ByteArray EncodeHead(const std::string& command, const ArchiveStamp& archive, std::int64_t beganNanoseconds,
                     std::int64_t plannedRows, std::int64_t entryStart);

}  // namespace pluckor::journal
