#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "texture/preview_pixels.h"

// What the machine can do at best for each operation: the same bytes moved
// with the fewest system calls and no work besides. Any failure throws
// std::runtime_error.
namespace pluckor::bench {

// A page-aligned buffer, filled with `fill` so that its pages are in memory
// before any timing. The kernel copies file bytes into and out of such a
// buffer several times faster than into one at malloc's 16-byte alignment.
class AlignedBuffer {
 public:
  explicit AlignedBuffer(std::size_t size = 0, std::uint8_t fill = 0x5A);
  std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const;
  };
  std::unique_ptr<std::uint8_t, Free> bytes_;
  std::size_t size_ = 0;
};

struct FileRange {
  std::int64_t offset;
  std::size_t size;
};

// Reads the whole file, `chunk.size()` bytes at a time, into the same buffer:
// `cat` without the output.
void ReadInChunks(const std::string& path, const AlignedBuffer& chunk);

// Opens the file once and reads each range into the start of `buffer`.
void ReadRanges(const std::string& path, const std::vector<FileRange>& ranges, const AlignedBuffer& buffer);

// The same through a read-only mapping of the whole file: one page fault for
// a few records instead of one system call for each.
void CopyMappedRanges(const std::string& path, const std::vector<FileRange>& ranges, const AlignedBuffer& buffer);

struct PlannedFile {
  std::string path;
  std::size_t size;
};

std::size_t LargestSize(const std::vector<PlannedFile>& files);

// Creates each file anew and fills it from `data` with one write.
void WriteFiles(const std::vector<PlannedFile>& files, const std::uint8_t* data);

// Opens each existing file without truncating it and writes `data` over its
// start with one write.
void OverwriteFiles(const std::vector<PlannedFile>& files, const std::uint8_t* data);

// Reads each file whole into `buffer` with one read and compares it with
// `expected`; throws when one differs.
void CompareFiles(const std::vector<PlannedFile>& files, const std::uint8_t* expected, const AlignedBuffer& buffer);

// Removes those of the files that exist.
void RemoveFiles(const std::vector<PlannedFile>& files);

// One row of an in-place command: the file whose bytes it writes (none for a
// change made from the old bytes alone), and the range it writes.
struct PlannedPatch {
  std::string source;
  std::size_t sourceSize = 0;
  FileRange range;
};

// The least that a journalled in-place command does: open the archive once;
// read each source file whole (open, read, close), all before the first
// write, as a failed command must leave the archive as it was; read the old
// bytes of every range; append them to a new journal with one write and
// flush it to disk; then one positioned write per row, and one fdatasync.
class JournalledPatches {
 public:
  JournalledPatches(std::string archive, std::string journal, std::vector<PlannedPatch> patches);

  void Run() const;
  // Removes the journal that the last run left.
  void RemoveJournal() const;

 private:
  std::string archive_;
  std::string journal_;
  std::vector<PlannedPatch> patches_;
  AlignedBuffer sources_;
  AlignedBuffer oldBytes_;
};

// One pass over the pixels of a picture: per pixel, a colour from `lookup`
// stored into `out`. A byte per pixel for 256 colours, two pixels per byte
// (high nibble first) for 16.
void PixelPass256(const std::uint8_t* pixels, std::size_t count, const ColourRef* lookup, ColourRef* out);
void PixelPass16(const std::uint8_t* pixels, std::size_t byteCount, const ColourRef* lookup, ColourRef* out);

}  // namespace pluckor::bench
