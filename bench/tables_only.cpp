/*
 * Works out which byte ranges a program must read to list a generated archive, from rows that a
 * scan has already found. Neighbouring rows of one section form a group, and the group's table is
 * searched for just before its first record. TablesOnlyReads walks the rows a second time in the
 * same order, so each table found meets the rows it was found for. The file is open only during
 * the search; the result is plain positions and sizes.
 */
#include "bench/tables_only.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

#include "archive/byte_array.h"
#include "tests/fixture/layout_tables.h"

namespace pluckor::bench {
namespace {

using fixture::kTableEntrySize;
using fixture::kTableHeaderSize;
// The generator starts every record at a multiple of 16.
constexpr std::int64_t kRecordAlignment = 16;
// Width, length, CLUT offset and colours lie in the second 32 bytes.
constexpr std::int64_t kListedHeaderStart = 32;
constexpr std::size_t kListedHeaderSize = 32;

// "12_NAME" gives "12"; a text without an underscore is returned whole.
std::string SectionOf(const TextureRow& row) { return row.text.substr(0, row.text.find('_')); }

// A file's bytes in a range, short where the file ends first.
ByteArray ReadSome(int fd, std::int64_t offset, std::int64_t size) {
  ByteArray bytes(static_cast<std::size_t>(size));
  // A negative offset or a failed read gives an empty array, which IsTableOf then rejects by its
  // size.
  const ssize_t got = offset < 0 ? 0 : ::pread(fd, bytes.data(), bytes.size(), offset);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

// Whether `table` holds the count and the entries that lead to `rows`.
bool IsTableOf(const ByteArray& table, std::int64_t position, const TextureRow* rows, std::int64_t count) {
  // Checked first, so that the ReadLE calls below stay inside the array.
  if (static_cast<std::int64_t>(table.size()) < kTableHeaderSize + kTableEntrySize * count) return false;
  if (ReadLE(0, 3, table) != count) return false;
  for (std::int64_t k = 0; k < count; ++k) {
    // Bytes 24 to 27 of an entry hold its record's position relative to the table's start, hence
    // the added `position`. ReadLE takes the first and the last index, both included.
    const std::int64_t relative = kTableHeaderSize + kTableEntrySize * k + 24;
    if (position + ReadLE(relative, relative + 3, table) != rows[k].offset) return false;
  }
  return true;
}

// `count` must be at least 1. A 16-byte header and two 32-byte entries take 80 bytes, so with the
// first record at 4096 the positions 4016 down to 4001 are tried.
std::int64_t LocateTable(int fd, const TextureRow* rows, std::int64_t count) {
  const std::int64_t size = kTableHeaderSize + kTableEntrySize * count;
  const std::int64_t latest = rows[0].offset - size;
  for (std::int64_t position = latest; position > latest - kRecordAlignment; --position) {
    if (IsTableOf(ReadSome(fd, position, size), position, rows, count)) return position;
  }
  throw std::runtime_error("no texture table leads to the rows of section " + SectionOf(rows[0]) +
                           ": the archive was not written by pluckor-forge --large");
}

}  // namespace

std::vector<TablePosition> TablePositions(const std::vector<TextureRow>& rows, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  std::vector<TablePosition> tables;
  try {
    for (std::size_t first = 0; first < rows.size();) {
      // The first row matches itself, so a group is never empty and the outer loop always
      // advances.
      std::size_t end = first;
      while (end < rows.size() && SectionOf(rows[end]) == SectionOf(rows[first])) ++end;
      tables.push_back({SectionOf(rows[first]), LocateTable(fd, &rows[first], static_cast<std::int64_t>(end - first))});
      first = end;
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return tables;
}

std::vector<FileRange> TablesOnlyReads(const std::vector<TextureRow>& rows, const std::string& path) {
  std::vector<FileRange> reads;
  std::size_t row = 0;
  for (const TablePosition& table : TablePositions(rows, path)) {
    std::size_t end = row;
    while (end < rows.size() && SectionOf(rows[end]) == table.section) ++end;
    // One range for the header and all entries, then one per record for its bytes 32 to 63.
    reads.push_back({table.position, static_cast<std::size_t>(kTableHeaderSize + kTableEntrySize * (end - row))});
    for (; row < end; ++row) reads.push_back({rows[row].offset + kListedHeaderStart, kListedHeaderSize});
  }
  return reads;
}

}  // namespace pluckor::bench
