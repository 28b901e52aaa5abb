#include "archive/scan.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <string_view>
#include <vector>

#include "archive/aligned_memory.h"
#include "archive/delta_tables.h"
#include "archive/failure.h"
#include "archive/native_path.h"
#include "archive/parallel_for.h"
#include "archive/system_calls.h"

namespace pluckor {
namespace {

constexpr std::int64_t kSectionCountPosition = 2052;
constexpr std::int64_t kSectionTablePosition = 2056;
constexpr std::int64_t kFirstSectionPosition = 16384;
constexpr std::int64_t kTableHeaderSize = 16;
constexpr std::int64_t kTableEntrySize = 32;
constexpr std::int64_t kNameSize = 16;

// A stretch of the archive read with one call, so that the fields inside it
// cost no further reads. It holds the part of the asked-for range that lies
// inside the file.
struct Block {
  std::int64_t first = 0;
  ByteArray bytes;

  std::int32_t Field(std::int64_t position, std::int64_t width) const {
    return ReadLE(position - first, position - first + width - 1, bytes);
  }
};

// A record's header fields where a read put them: the bytes from `first` on
// that lie inside the file.
struct HeaderBytes {
  std::int64_t first = 0;
  const std::uint8_t* bytes = nullptr;
};

// Reads the fields of one archive with positioned reads, turning every
// out-of-range read or 32-bit overflow into a failure that says which
// section and which field.
class Walker {
 public:
  explicit Walker(const ArchiveBytes& archive) : archive_(archive) {}

  void SetSection(int section) { section_ = section; }
  std::int64_t Size() const { return archive_.size(); }

  std::int32_t U16(std::int64_t position, std::string_view what) const { return Read(position, 2, what); }
  std::int32_t U32(std::int64_t position, std::string_view what) const { return Read(position, 4, what); }
  std::uint8_t Byte(std::int64_t position, std::string_view what) const {
    return static_cast<std::uint8_t>(Read(position, 1, what));
  }

  // A field of `block` that has to lie inside the file.
  std::int32_t Field(const Block& block, std::int64_t position, std::int64_t width, std::string_view what) const {
    RequireInside(position, width, what);
    return block.Field(position, width);
  }
  // A field of `header` that has to lie inside the file.
  std::int32_t Field(const HeaderBytes& header, std::int64_t position, int width, std::string_view what) const {
    RequireInside(position, width, what);
    return static_cast<std::int32_t>(GetLE(header.bytes + (position - header.first), width));
  }

  void ReadAhead(std::int64_t first, std::int64_t length) const {
    archive_.ReadAheadIfCold(first, std::min(length, Size() - first));
  }

  void ReadInto(std::int64_t first, std::int64_t length, std::uint8_t* out) const {
    archive_.ReadInto(first, length, out);
  }

  Block Fetch(std::int64_t first, std::int64_t length) const {
    Block block;
    block.first = std::max<std::int64_t>(first, 0);
    const std::int64_t end = std::min(first + length, Size());
    if (end > block.first) {
      block.bytes.resize(static_cast<std::size_t>(end - block.first));
      archive_.ReadInto(block.first, end - block.first, block.bytes.data());
    }
    return block;
  }

  void RequireInside(std::int64_t position, std::int64_t length, std::string_view what) const {
    if (!RangeFits(position, length, Size())) Fail(position, std::string(what) + " lies outside the file");
  }

  // A position of the walk, which has to stay within 32 bits.
  std::int64_t Sum(std::int64_t a, std::int64_t b, std::string_view what) const {
    const std::int64_t sum = a + b;
    if (sum < std::numeric_limits<std::int32_t>::min() || sum > std::numeric_limits<std::int32_t>::max()) {
      Fail(std::nullopt, "the position of " + std::string(what) + " overflows 32 bits (" + std::to_string(sum) + ")");
    }
    return sum;
  }

  [[noreturn]] void Fail(std::optional<std::int64_t> position, const std::string& what) const {
    throw Refusal(position, what);
  }
  FailureError Refusal(std::optional<std::int64_t> position, const std::string& what) const {
    std::string reason = section_ < 0 ? std::string() : "section " + std::to_string(section_) + ": ";
    reason += what + " (file length " + std::to_string(Size()) + ")";
    return FailureError({archive_.name, position, reason});
  }

 private:
  std::int32_t Read(std::int64_t position, std::int64_t width, std::string_view what) const {
    RequireInside(position, width, what);
    return Fetch(position, width).Field(position, width);
  }

  const ArchiveBytes& archive_;
  int section_ = -1;
};

// A section's size in bytes: its table value in 256-byte units, rounded up to
// a multiple of 8 units.
std::int64_t SectionLength(std::int32_t units) {
  const std::int64_t rounded = units % 8 == 0 ? units : units + 8 - units % 8;
  return 256 * rounded;
}

std::vector<std::int64_t> ReadSectionLengths(const Walker& walk) {
  const int lastIndex = walk.Byte(kSectionCountPosition, "the section count");
  const Block table = walk.Fetch(kSectionTablePosition, 4 * std::int64_t{lastIndex + 1});
  std::vector<std::int64_t> lengths;
  lengths.reserve(static_cast<std::size_t>(lastIndex) + 1);
  for (int i = 0; i <= lastIndex; ++i) {
    lengths.push_back(SectionLength(walk.Field(table, kSectionTablePosition + 4 * i + 2, 2, "a section table entry")));
  }
  return lengths;
}

// Sections 1-67 of CH.PAC and every section of CH2.PAC.
std::int64_t ShortRoute(const Walker& walk, std::int64_t base, std::int32_t delta) {
  const std::int64_t q1 = walk.Sum(base, 4, "route field 1");
  const std::int64_t q2 = walk.Sum(q1, 8 + 8 * std::int64_t{walk.U32(q1, "route field 1")}, "route field 2");
  const std::int64_t q3 = walk.Sum(q2, 8 + std::int64_t{walk.U32(q2, "route field 2")}, "route field 3");
  return walk.Sum(q3, std::int64_t{walk.U32(q3, "route field 3")} + delta, "the texture table");
}

// Section 0 of CH.PAC: the short route's first three links, four more of the
// same kind, and no delta.
std::int64_t LongRoute(const Walker& walk, std::int64_t base) {
  static const char* const kFields[] = {"route field 1", "route field 2", "route field 3", "route field 4",
                                        "route field 5", "route field 6", "route field 7"};
  const std::int64_t q1 = walk.Sum(base, 4, kFields[0]);
  std::int64_t q = walk.Sum(q1, 8 + 8 * std::int64_t{walk.U32(q1, kFields[0])}, kFields[1]);
  for (int link = 1; link < 6; ++link) q = walk.Sum(q, 8 + std::int64_t{walk.U32(q, kFields[link])}, kFields[link + 1]);
  return walk.Sum(q, 4 + std::int64_t{walk.U32(q, kFields[6])}, "the texture table");
}

// The printable characters of a name field other than the space; every other
// byte is skipped, and a zero byte does not end the name.
class FilteredName {
 public:
  FilteredName(const Block& block, std::int64_t first) {
    for (std::int64_t i = first; i < first + kNameSize; ++i) {
      const std::uint8_t byte = block.bytes[static_cast<std::size_t>(i - block.first)];
      if (byte >= 33 && byte <= 126) text_[size_++] = static_cast<char>(byte);
    }
  }
  std::string_view view() const { return {text_, size_}; }

 private:
  char text_[kNameSize];
  std::size_t size_ = 0;
};

// The count of a texture table whose entries all lie inside the file.
std::int32_t TextureCount(const Walker& walk, std::int64_t table) {
  const std::int32_t count = walk.U32(table, "the texture count");
  if (count < 0) walk.Fail(table, "the texture count " + std::to_string(count) + " is negative");
  walk.RequireInside(walk.Sum(table, kTableHeaderSize, "the texture table"), kTableEntrySize * count,
                     "the texture table of " + std::to_string(count) + " entries");
  return count;
}

// A page-aligned buffer for the scan's longest reads: the system copies file
// bytes into such a buffer several times faster than into one at malloc's
// 16-byte alignment.
class ReadBuffer {
 public:
  static constexpr std::size_t kPageSize = 4096;

  explicit ReadBuffer(std::size_t size)
      : bytes_(static_cast<std::uint8_t*>(AllocateAligned(kPageSize, size))) {
    if (!bytes_) throw std::bad_alloc();
  }
  std::uint8_t* data() const { return bytes_.get(); }

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const { FreeAligned(bytes); }
  };
  std::unique_ptr<std::uint8_t, Free> bytes_;
};

// The header fields of a table's records (bytes 32 to 63 of each), read with
// as few calls as the records allow: headers less than kJoinGap apart share
// one read of at most kLongestRead bytes, so a table of small textures costs
// a few calls instead of one per row. Each call then copies more than it
// needs, which costs less than the calls it saves: a call costs about what
// copying 16 KiB from the page cache does, so records farther apart than that
// each get a read of their own. The reads are made as the rows ask for them,
// into one buffer: records lie in table order, so each read serves the rows
// that follow it, and a table's reader holds no more than one read of headers.
class RecordHeaders {
 public:
  static constexpr std::int64_t kJoinGap = 16 * 1024;
  static constexpr std::int64_t kLongestRead = std::int64_t{1} << 20;

  RecordHeaders(const Walker& walk, const std::vector<std::int64_t>& offsets, const ReadBuffer& buffer)
      : walk_(walk), buffer_(buffer), offsets_(offsets), readOf_(offsets.size()) {
    struct Window {
      std::int64_t first, end;
      std::size_t index;
    };
    std::vector<Window> windows;
    windows.reserve(offsets.size());
    for (std::size_t k = 0; k < offsets.size(); ++k) {
      windows.push_back({std::max<std::int64_t>(offsets[k] + 32, 0), std::min(offsets[k] + 64, walk.Size()), k});
    }
    std::sort(windows.begin(), windows.end(), [](const Window& a, const Window& b) { return a.first < b.first; });
    for (std::size_t w = 0; w < windows.size();) {
      const std::int64_t first = windows[w].first;
      std::int64_t end = windows[w].end;
      std::size_t next = w + 1;
      while (next < windows.size() && windows[next].first <= end + kJoinGap &&
             std::max(end, windows[next].end) - first <= kLongestRead) {
        end = std::max(end, windows[next].end);
        ++next;
      }
      for (; w < next; ++w) readOf_[windows[w].index] = reads_.size();
      reads_.push_back({first, end});
    }
  }

  // Record k's header fields, as far as they lie inside the file, valid
  // until the next call; the read that holds them is made when it is not the
  // one made last.
  HeaderBytes Of(std::size_t k) {
    const Read& read = reads_[readOf_[k]];
    if (readOf_[k] != current_) {
      current_ = readOf_[k];
      if (read.end > read.first) walk_.ReadInto(read.first, read.end - read.first, buffer_.data());
    }
    const std::int64_t first = std::max<std::int64_t>(offsets_[k] + 32, 0);
    return {first, buffer_.data() + (first - read.first)};
  }

 private:
  struct Read {
    std::int64_t first, end;
  };
  const Walker& walk_;
  const ReadBuffer& buffer_;
  const std::vector<std::int64_t>& offsets_;
  std::vector<Read> reads_;
  std::vector<std::size_t> readOf_;
  std::size_t current_ = static_cast<std::size_t>(-1);
};

// One row of a table as a worker read it, kept until the rows of the tables
// before it have been added.
struct ReadRow {
  ScannedRow fields;  // without the name, which lives beside it
  FilteredName name;
};

// A table's rows in table order, up to the first that could not be read,
// and why that one could not.
struct TableRows {
  std::vector<ReadRow> rows;
  std::optional<FailureError> failure;
};

// Page-aligned buffers for the reads of headers, one for each table being
// read at a time and reused by the tables after it, so that the scan does
// not fault in a fresh megabyte for every table.
class HeaderBuffers {
 public:
  class Lease {
   public:
    Lease(HeaderBuffers& pool, std::unique_ptr<ReadBuffer> buffer) : pool_(pool), buffer_(std::move(buffer)) {}
    ~Lease() { pool_.Return(std::move(buffer_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    const ReadBuffer& buffer() const { return *buffer_; }

   private:
    HeaderBuffers& pool_;
    std::unique_ptr<ReadBuffer> buffer_;
  };

  Lease Take() {
    {
      const std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<ReadBuffer> buffer = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(buffer));
      }
    }
    return Lease(*this, std::make_unique<ReadBuffer>(RecordHeaders::kLongestRead));
  }

 private:
  void Return(std::unique_ptr<ReadBuffer> buffer) {
    const std::lock_guard lock(mutex_);
    idle_.push_back(std::move(buffer));
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<ReadBuffer>> idle_;
};

// Where each of a table's records lies, up to the first whose position
// overflows, whose failure goes into `overflow`: the rows before it are
// listed, then its failure ends the scan.
std::vector<std::int64_t> RecordOffsets(const Walker& walk, std::int64_t table, const Block& entries,
                                        std::int32_t count, std::optional<FailureError>& overflow) {
  std::vector<std::int64_t> offsets;
  offsets.reserve(static_cast<std::size_t>(count));
  try {
    for (std::int64_t k = 0; k < count; ++k) {
      const std::int64_t entry = table + kTableHeaderSize + kTableEntrySize * k;
      offsets.push_back(walk.Sum(table, entries.Field(entry + 24, 4), "a texture record"));
    }
  } catch (const FailureError& error) {
    overflow = error;
  }
  return offsets;
}

// Reads a table of `count` entries (a count the walk has checked) with one
// read, and the header fields of its records with as few more as
// RecordHeaders needs. A failure ends the table's rows where it happens.
TableRows ReadTextureTable(const ArchiveBytes& archive, int section, std::int64_t table, std::int32_t count,
                           HeaderBuffers& buffers) {
  Walker walk(archive);
  walk.SetSection(section);
  TableRows read;
  try {
    const std::int64_t firstEntry = table + kTableHeaderSize;
    const Block entries = walk.Fetch(firstEntry, kTableEntrySize * count);
    const std::vector<std::int64_t> offsets = RecordOffsets(walk, table, entries, count, read.failure);
    const HeaderBuffers::Lease buffer = buffers.Take();
    RecordHeaders headers(walk, offsets, buffer.buffer());
    constexpr std::string_view kHeader = "a texture record's header";
    read.rows.reserve(offsets.size());
    for (std::size_t k = 0; k < offsets.size(); ++k) {
      const std::int64_t entry = firstEntry + kTableEntrySize * static_cast<std::int64_t>(k);
      const std::int64_t offset = offsets[k];
      const HeaderBytes header = headers.Of(k);
      ScannedRow row;
      row.section = section;
      row.filesize = entries.Field(entry + 20, 4);
      row.offset = offset;
      row.width = walk.Field(header, offset + 32, 2, kHeader);
      row.height = walk.Field(header, offset + 34, 2, kHeader);
      row.clutOffset = walk.Field(header, offset + 60, 4, kHeader);
      row.colors = walk.Field(header, offset + 58, 2, kHeader);
      read.rows.push_back({row, FilteredName(entries, entry)});
    }
  } catch (const FailureError& error) {
    read.failure = error;  // the first failure in row order: later rows were not read
  }
  return read;
}

struct TablePlace {
  int section;
  std::int64_t position;
};

// Follows the route of every walked section to its texture table, in walk
// order. A failure on the way ends the list and is kept in `failure`.
std::vector<TablePlace> FindTables(Walker& walk, ArchiveLayout layout, std::optional<FailureError>& failure) {
  const std::vector<std::int64_t> lengths = ReadSectionLengths(walk);
  // Everything the walk reads lies in the sections; from a cold cache, one
  // read of them all ahead beats a wait for the disk at every header.
  walk.ReadAhead(kFirstSectionPosition, std::accumulate(lengths.begin(), lengths.end(), std::int64_t{0}));
  const bool isCh = layout == ArchiveLayout::kCh;
  const int sections = isCh ? kChSectionCount : kCh2SectionCount;
  const std::string& name = isCh ? kChArchiveName : kCh2ArchiveName;
  std::vector<TablePlace> tables;
  std::int64_t base = kFirstSectionPosition;
  try {
    for (int section = 0; section < sections; ++section) {
      walk.SetSection(section);
      if (static_cast<std::size_t>(section) >= lengths.size()) {
        walk.Fail(kSectionTablePosition + 4 * section, "the section table has only " +
                                                           std::to_string(lengths.size()) + " entries; " + name +
                                                           " needs " + std::to_string(sections));
      }
      const std::int64_t table = isCh && section == 0 ? LongRoute(walk, base)
                                 : isCh               ? ShortRoute(walk, base, ChTableOffsetDeltas[section])
                                                      : ShortRoute(walk, base, Ch2TableOffsetDeltas[section]);
      tables.push_back({section, table});
      base = walk.Sum(base, lengths[static_cast<std::size_t>(section)], "the next section");
    }
  } catch (const FailureError& error) {
    failure = error;
  }
  return tables;
}

// As many rows as the commands serve; a list longer than that grows as it
// fills, so that a hostile count cannot make the scan claim memory at once.
constexpr std::int64_t kMostRowsReserved = 32768;

// The rows of the tables read at once, at most: the rows of a batch are kept
// until the batch is read, so a hostile archive of millions of rows is read a
// batch at a time. Real archives fit in one.
constexpr std::int64_t kBatchRows = 65536;

// The count of every table, up to the first that the walk refuses, and why it
// refuses that one. Real tables never overlap, so the file holds at most one
// row per 32 bytes; a hostile archive whose tables all run over the same
// bytes is refused at that bound instead of listing millions of rows.
struct TableCounts {
  std::vector<std::int32_t> counts;
  std::int64_t promised = 0;  // the rows of every table whose count can be read, refused or not
  std::optional<FailureError> failure;
};

TableCounts CountRows(Walker& walk, const std::vector<TablePlace>& tables) {
  TableCounts counts;
  std::int64_t rowsLeft = walk.Size() / kTableEntrySize;
  for (const TablePlace& table : tables) {
    walk.SetSection(table.section);
    std::int32_t count = 0;
    try {
      count = TextureCount(walk, table.position);
    } catch (const FailureError& error) {
      if (!counts.failure) counts.failure = error;
      break;
    }
    counts.promised += count;
    if (counts.failure) continue;
    if (count > rowsLeft) {
      counts.failure = walk.Refusal(
          table.position, "the texture tables list more rows than the file can hold as distinct 32-byte entries");
      continue;
    }
    rowsLeft -= count;
    counts.counts.push_back(count);
  }
  return counts;
}

// The tables are found and counted first and their rows read after: knowing
// how many rows are coming lets the list make room for them once instead of
// growing and copying itself over and over. The tables' rows are then read
// on several threads, since copying the records' bytes out of the page cache
// is most of a warm scan's time, and added in walk order. The rows and the
// failure, if any, are the same as a walk that reads each table as soon as
// it reaches it.
// Returns false when `progress` stopped the walk.
bool Walk(const ArchiveBytes& archive, ArchiveLayout layout, ScannedRows& rows, const RowProgress& progress) {
  Walker walk(archive);
  if (archive.size() == 0) walk.Fail(std::nullopt, "the file is empty");
  std::optional<FailureError> failure;
  const std::vector<TablePlace> tables = FindTables(walk, layout, failure);
  const TableCounts counted = CountRows(walk, tables);
  rows.Reserve(static_cast<int>(std::min(counted.promised, kMostRowsReserved)));
  const auto total = static_cast<int>(std::min<std::int64_t>(counted.promised, std::numeric_limits<int>::max()));
  HeaderBuffers buffers;
  for (std::size_t first = 0; first < counted.counts.size();) {
    std::size_t end = first + 1;
    for (std::int64_t batch = counted.counts[first];
         end < counted.counts.size() && batch + counted.counts[end] <= kBatchRows; ++end) {
      batch += counted.counts[end];
    }
    std::vector<TableRows> read(end - first);
    ForEachInParallel(read.size(), kRowThreads, [&](std::size_t k) {
      const TablePlace& table = tables[first + k];
      read[k] = ReadTextureTable(archive, table.section, table.position, counted.counts[first + k], buffers);
    });
    for (TableRows& table : read) {
      for (ReadRow& row : table.rows) {
        row.fields.name = row.name.view();
        rows.Add(row.fields);
      }
      if (table.failure) throw *table.failure;
      if (progress && !progress(rows.Count(), std::max(total, rows.Count()))) return false;
    }
    first = end;
  }
  if (counted.failure) throw *counted.failure;
  if (failure) throw *failure;
  return true;
}

// The same name in any letter case: disc-extraction tools write "ch.pac".
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A missing archive says where it was looked for.
FailureError InFolder(const std::string& name, const FailureError& error) {
  std::error_code ignored;
  if (std::filesystem::exists(std::filesystem::symlink_status(NativePath(name), ignored))) return error;
  Failure failure = error.failure();
  failure.reason += " (looked in " + Utf8Path(std::filesystem::current_path(ignored)) + ")";
  return FailureError(failure);
}

// The leaf in ASCII with every letter in the other case; empty when it has
// no letter, or a byte that only some locales fold.
std::string OtherCase(const std::string& leaf) {
  std::string other = leaf;
  bool letter = false;
  for (char& c : other) {
    if (static_cast<unsigned char>(c) >= 0x80) return {};
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
      letter = true;
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
      letter = true;
    }
  }
  return letter ? other : std::string();
}

// Whether the folder holds an entry spelt exactly `typed`, proven by two
// lookups instead of a listing: the name is found, and the same letters in
// the other case are not, so the folder tells letter cases apart and what
// was found is `typed` itself. Anything else leaves it to the listing.
bool NamesEntryAsSpelt(const std::filesystem::path& path, const std::string& typed, const std::string& leaf) {
  const std::string other = OtherCase(leaf);
  if (other.empty()) return false;
  FileStatus status;
  if (System().StatusOf(typed, false, &status) != 0) return false;
  return System().StatusOf(Utf8Path(path.parent_path() / NativePath(other)), false, &status) != 0 && errno == ENOENT;
}

}  // namespace

std::optional<ArchiveLayout> LayoutOf(const std::string& name) {
  const std::string leaf = Utf8Path(NativePath(name).filename());
  if (SameNameIgnoringCase(leaf, kChArchiveName)) return ArchiveLayout::kCh;
  if (SameNameIgnoringCase(leaf, kCh2ArchiveName)) return ArchiveLayout::kCh2;
  return std::nullopt;
}

bool IsKnownArchiveName(const std::string& name) { return LayoutOf(name).has_value(); }

std::string OnDiskName(const std::string& typed) {
  if (typed.empty()) return typed;
  // The listing, not a lookup: a file system blind to letter case finds
  // "CH.PAC" when the disk says "ch.pac".
  const std::filesystem::path path = NativePath(typed);
  const std::string leaf = Utf8Path(path.filename());
  // A folder of thousands of exported files takes milliseconds to list,
  // and the window asks for the name at every command.
  if (NamesEntryAsSpelt(path, typed, leaf)) return typed;
  std::vector<FolderEntry> entries;
  if (System().ListFolder(FolderOf(typed), &entries) != 0) return typed;
  std::optional<std::string> found;
  for (const FolderEntry& entry : entries) {
    if (entry.name == leaf) return typed;
    if (!SameNameIgnoringCase(entry.name, leaf)) continue;
    if (found) return typed;  // which of them is meant, only the user knows
    found = entry.name;
  }
  return found ? Utf8Path(path.parent_path() / NativePath(*found)) : typed;
}

TextureRow ListedRow(const ScannedRow& row) {
  std::string text = std::to_string(row.section);
  text += '_';
  text += row.name;
  // The walk keeps every position within 32 bits.
  return {.text = std::move(text),
          .filesize = row.filesize,
          .offset = static_cast<std::int32_t>(row.offset),
          .width = row.width,
          .height = row.height,
          .clutOffset = row.clutOffset,
          .colors = row.colors};
}

namespace {

// The texture list as the walk's rows.
class ListedRows : public ScannedRows {
 public:
  explicit ListedRows(TextureList& list) : list_(list) {}
  void Reserve(int rows) override { list_.Reserve(rows); }
  void Add(const ScannedRow& row) override { list_.Append(ListedRow(row)); }
  int Count() const override { return list_.RowCount(); }

 private:
  TextureList& list_;
};

// Opens the archive and walks it with `layout` into `rows`.
ScanEnd WalkInto(const std::string& archiveName, std::optional<ArchiveLayout> layout, ScannedRows& rows,
                 ArchiveBytes& archive, const RowProgress& progress) {
  // Lets go of the last scan's archive before opening the next.
  archive = ArchiveBytes();
  archive.name = archiveName;
  try {
    archive = ArchiveBytes::Open(archiveName);
  } catch (const FailureError& error) {
    throw InFolder(archiveName, error);
  }
  if (layout && !Walk(archive, *layout, rows, progress)) return ScanEnd::kStopped;
  return ScanEnd::kListed;
}

}  // namespace

ScanEnd WalkArchive(const std::string& archiveName, TextureList& list, ArchiveBytes& archive,
                    const RowProgress& progress) {
  return WalkArchiveAs(archiveName, LayoutOf(archiveName), list, archive, progress);
}

ScanEnd WalkArchiveAs(const std::string& archiveName, std::optional<ArchiveLayout> layout, TextureList& list,
                      ArchiveBytes& archive, const RowProgress& progress) {
  list.Clear();
  ListedRows rows(list);
  return WalkInto(archiveName, layout, rows, archive, progress);
}

ScanEnd WalkArchive(const std::string& archiveName, ScannedRows& rows, ArchiveBytes& archive,
                    const RowProgress& progress) {
  return WalkInto(archiveName, LayoutOf(archiveName), rows, archive, progress);
}

}  // namespace pluckor
