#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/byte_array.h"

// The undo journal of an archive is the file <archive>.undo beside it. Before
// a command writes into the archive in place it appends one entry holding the
// old bytes of every range it is about to write; undo puts them back, the
// last command first, and drops the entry. Numbers are little-endian:
//
//   journal = magic "pluckor-undo-v1\n", then the entries one after another
//   entry   = "ENTR" | state u32 | rows written u32 | CRC-32 of state and rows
//             written u32 | body length u64 | body | CRC-32 of body length
//             and body u32
//   body    = command length u16 | command | row count u32 | row ...
//   row     = text length u16 | text | offset u64 | length u64
//             | CRC-32 of the new bytes u32 | the old bytes
//
// The state is rewritten in place as a command goes on: writing, then
// finished (with the rows written), or undoing while undo puts the bytes
// back. A state whose own checksum fails was torn while being rewritten and
// counts as writing.
namespace pluckor::journal {

inline constexpr std::array<std::uint8_t, 16> kMagic = {'p', 'l', 'u', 'c', 'k', 'o', 'r', '-',
                                                        'u', 'n', 'd', 'o', '-', 'v', '1', '\n'};
inline constexpr std::array<std::uint8_t, 4> kEntryTag = {'E', 'N', 'T', 'R'};
inline constexpr std::int64_t kMagicSize = 16;
inline constexpr std::int64_t kStateAt = 4;     // from the entry's start
inline constexpr std::int64_t kStateSize = 12;  // state, rows written, their CRC-32
inline constexpr std::int64_t kHeadSize = 24;   // tag, state block, body length
inline constexpr std::int64_t kCrcSize = 4;
// A row's fixed fields: text length, offset, length, CRC-32.
inline constexpr std::int64_t kRowFixedSize = 2 + 8 + 8 + 4;

enum class EntryState : std::uint32_t { kWriting = 0, kFinished = 1, kUndoing = 2 };

// Where an entry lies in the journal and what its state block says.
struct EntryHead {
  std::int64_t start = 0;
  std::int64_t end = 0;  // one past its last byte
  EntryState state = EntryState::kWriting;
  std::int64_t rowsWritten = 0;
};

struct JournalRow {
  std::string text;
  std::int64_t offset = 0;  // in the archive
  std::int64_t length = 0;
  std::uint32_t newBytesCrc = 0;
  std::int64_t oldBytesAt = 0;  // in the journal
};

struct JournalEntry {
  EntryHead head;
  std::string command;
  std::vector<JournalRow> rows;
};

// The journal that belongs to the archive at `archivePath`.
inline std::string JournalPath(const std::string& archivePath) { return archivePath + ".undo"; }

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::int64_t length);

// The state block as it is written at kStateAt.
ByteArray EncodeState(EntryState state, std::int64_t rowsWritten);

}  // namespace pluckor::journal
