/*
 * Moves file bytes with plain POSIX calls and looks up pixel colours, as the reference side of
 * timings. Small helpers open, transfer and close, and turn a failed system call into an exception
 * naming the path; the public functions loop over files or ranges with them. File bytes pass
 * through memory allocated beforehand. JournalledPatches holds its own two buffers, sized once and
 * reused by each Run, and RemoveJournal has to come between two runs.
 */
#include "bench/baselines.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "archive/byte_array.h"
#include "bench/timing.h"

namespace pluckor::bench {
namespace {

constexpr std::size_t kPageSize = 4096;

// errno is read only here, so call this straight after the failed call: a Close in between could
// replace the error that the message names.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

int Open(const std::string& path, int flags) {
  // The mode counts only with O_CREAT and is narrowed by the umask: 0644 under a umask of 022.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot open", path);
  return fd;
}

void Close(int fd, const std::string& path) {
  if (::close(fd) != 0) Fail("cannot close", path);
}

// One call moves it all unless the system splits it; the loops only finish
// what a split leaves.
void WriteAt(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset, const std::string& path) {
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, data, size, offset);
    // A count of 0 is a failure too: size would stay the same and the loop would never end.
    if (put <= 0) Fail("cannot write", path);
    data += put;
    size -= static_cast<std::size_t>(put);
    offset += put;
  }
}

void Append(int fd, const std::uint8_t* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put <= 0) Fail("cannot write", path);
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void ReadAt(int fd, std::uint8_t* out, std::size_t size, std::int64_t offset, const std::string& path) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, out, size, offset);
    // 0 means the end of the file, so a file shorter than the wanted range throws instead of
    // leaving stale bytes in `out`.
    if (got <= 0) Fail("cannot read", path);
    out += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
}

// Opens, reads `size` bytes into `out` and closes.
void ReadFile(const std::string& path, std::uint8_t* out, std::size_t size) {
  const int fd = Open(path, O_RDONLY);
  ReadAt(fd, out, size, 0, path);
  Close(fd, path);
}

}  // namespace

std::size_t LargestSize(const std::vector<PlannedFile>& files) {
  std::size_t largest = 0;
  for (const PlannedFile& file : files) largest = std::max(largest, file.size);
  return largest;
}

AlignedBuffer::AlignedBuffer(std::size_t size, std::uint8_t fill) : size_(size) {
  // aligned_alloc gets a multiple of the alignment: 1 byte becomes 4096, 4097 become 8192. A size
  // of 0 counts as 1, so data() still points to a page while size() stays 0.
  const std::size_t rounded = (std::max<std::size_t>(size, 1) + kPageSize - 1) / kPageSize * kPageSize;
  bytes_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kPageSize, rounded)));
  if (!bytes_) throw std::bad_alloc();
  std::memset(bytes_.get(), fill, rounded);
}

// Memory from aligned_alloc has to go back through free, not through the default deleter's delete.
void AlignedBuffer::Free::operator()(std::uint8_t* bytes) const { std::free(bytes); }

void ReadInChunks(const std::string& path, const AlignedBuffer& chunk) {
  const int fd = Open(path, O_RDONLY);
  for (;;) {
    // A short count just goes round again; only 0 ends the loop.
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0) Fail("cannot read", path);
    if (got == 0) break;
  }
  Close(fd, path);
}

void ReadRanges(const std::string& path, const std::vector<FileRange>& ranges, const AlignedBuffer& buffer) {
  const int fd = Open(path, O_RDONLY);
  for (const FileRange& range : ranges) {
    // ReadAt sees a bare pointer and could not notice that it writes past the buffer.
    if (range.size > buffer.size()) throw std::runtime_error("a read of " + path + " is larger than its buffer");
    ReadAt(fd, buffer.data(), range.size, range.offset, path);
  }
  Close(fd, path);
}

void CopyMappedRanges(const std::string& path, const std::vector<FileRange>& ranges, const AlignedBuffer& buffer) {
  const int fd = Open(path, O_RDONLY);
  struct stat info {};
  if (::fstat(fd, &info) != 0) Fail("cannot stat", path);
  const auto size = static_cast<std::size_t>(info.st_size);
  // mmap refuses a length of 0, so an empty file throws here even without ranges.
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) Fail("cannot map", path);
  const auto* bytes = static_cast<const std::uint8_t*>(mapped);
  for (const FileRange& range : ranges) {
    // A bad offset in a mapping gives no error code: touching a page past the file's end raises a
    // signal. So each range is checked before its copy.
    if (range.size > buffer.size() || !RangeFits(range.offset, static_cast<std::int64_t>(range.size), info.st_size)) {
      throw std::runtime_error("a read of " + path + " lies outside it or its buffer");
    }
    std::memcpy(buffer.data(), bytes + range.offset, range.size);
    KeepStores(buffer.data());
  }
  ::munmap(mapped, size);
  Close(fd, path);
}

void WriteFiles(const std::vector<PlannedFile>& files, const std::uint8_t* data) {
  for (const PlannedFile& file : files) {
    const int fd = Open(file.path, O_WRONLY | O_CREAT | O_TRUNC);
    // Each file gets the start of the same `data`, which must therefore hold at least
    // LargestSize(files) bytes.
    WriteAt(fd, data, file.size, 0, file.path);
    Close(fd, file.path);
  }
}

void OverwriteFiles(const std::vector<PlannedFile>& files, const std::uint8_t* data) {
  for (const PlannedFile& file : files) {
    // Without O_CREAT a missing file throws, so the files must have been written before.
    const int fd = Open(file.path, O_WRONLY);
    WriteAt(fd, data, file.size, 0, file.path);
    Close(fd, file.path);
  }
}

void CompareFiles(const std::vector<PlannedFile>& files, const std::uint8_t* expected, const AlignedBuffer& buffer) {
  if (LargestSize(files) > buffer.size()) throw std::runtime_error("a file to compare is larger than its buffer");
  for (const PlannedFile& file : files) {
    ReadFile(file.path, buffer.data(), file.size);
    if (std::memcmp(buffer.data(), expected, file.size) != 0) throw std::runtime_error(file.path + " differs");
  }
}

void RemoveFiles(const std::vector<PlannedFile>& files) {
  for (const PlannedFile& file : files) {
    if (::unlink(file.path.c_str()) != 0 && errno != ENOENT) Fail("cannot remove", file.path);
  }
}

// Members are initialised in the header's order, patches_ before both buffers, so the sums can run
// over patches_; the parameter is moved from by then.
JournalledPatches::JournalledPatches(std::string archive, std::string journal, std::vector<PlannedPatch> patches)
    : archive_(std::move(archive)),
      journal_(std::move(journal)),
      patches_(std::move(patches)),
      sources_(std::accumulate(patches_.begin(), patches_.end(), std::size_t{0},
                               [](std::size_t sum, const PlannedPatch& p) { return sum + p.sourceSize; })),
      oldBytes_(std::accumulate(patches_.begin(), patches_.end(), std::size_t{0},
                                [](std::size_t sum, const PlannedPatch& p) { return sum + p.range.size; })) {
  for (const PlannedPatch& patch : patches_) {
    // Run takes range.size bytes from the start of each source; a shorter one would run into the
    // next source's bytes or past the buffer.
    if (!patch.source.empty() && patch.sourceSize < patch.range.size) {
      throw std::runtime_error(patch.source + " is shorter than the range it writes");
    }
  }
}

void JournalledPatches::Run() const {
  const int fd = Open(archive_, O_RDWR);
  std::uint8_t* source = sources_.data();
  for (const PlannedPatch& patch : patches_) {
    // A row without a source takes no space here, and the write loop does not advance for it
    // either, so both walks stay in step.
    if (patch.source.empty()) continue;
    ReadFile(patch.source, source, patch.sourceSize);
    source += patch.sourceSize;
  }
  std::uint8_t* old = oldBytes_.data();
  for (const PlannedPatch& patch : patches_) {
    ReadAt(fd, old, patch.range.size, patch.range.offset, archive_);
    old += patch.range.size;
  }

  // O_EXCL makes a journal that still exists an error, so a second Run throws until RemoveJournal
  // has been called.
  const int journal = Open(journal_, O_WRONLY | O_CREAT | O_EXCL | O_APPEND);
  Append(journal, oldBytes_.data(), oldBytes_.size(), journal_);
  // The old bytes must be on disk before the archive changes; otherwise a crash could leave
  // half-written rows and nothing to restore them from.
  if (::fsync(journal) != 0) Fail("cannot flush", journal_);
  Close(journal, journal_);

  source = sources_.data();
  old = oldBytes_.data();
  for (const PlannedPatch& patch : patches_) {
    // A change made from the old bytes writes them back; only their count matters here.
    const bool fromSource = !patch.source.empty();
    WriteAt(fd, fromSource ? source : old, patch.range.size, patch.range.offset, archive_);
    // Advances by the whole source, not by the range: with sources of 110 and 60 bytes for ranges
    // of 100 and 50, the second source starts at 110 but its old bytes at 100.
    source += fromSource ? patch.sourceSize : 0;
    old += patch.range.size;
  }
  if (::fdatasync(fd) != 0) Fail("cannot flush", archive_);
  Close(fd, archive_);
}

void JournalledPatches::RemoveJournal() const {
  if (::unlink(journal_.c_str()) != 0 && errno != ENOENT) Fail("cannot remove", journal_);
}

// A pixel byte can be 255, so `lookup` needs 256 entries.
void PixelPass256(const std::uint8_t* pixels, std::size_t count, const ColourRef* lookup, ColourRef* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = lookup[pixels[i]];
}

// Stores 2 * byteCount colours, so `out` needs that much room: byte 3 fills out[6] and out[7].
void PixelPass16(const std::uint8_t* pixels, std::size_t byteCount, const ColourRef* lookup, ColourRef* out) {
  for (std::size_t i = 0; i < byteCount; ++i) {
    out[2 * i] = lookup[HighNibble(pixels[i])];
    out[2 * i + 1] = lookup[LowNibble(pixels[i])];
  }
}

}  // namespace pluckor::bench
