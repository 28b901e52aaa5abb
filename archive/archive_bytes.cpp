/*
 * Keeps a listed archive open and reads ranges of it on demand. Open records the file's identity,
 * whose size bounds the reads that follow. Read checks the identity and the range before it
 * allocates and calls ReadInto, which repeats only the range check. ReadAheadIfCold merely warms
 * the system's cache and leaves errors to the real reads.
 */
#include "archive/archive_bytes.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "archive/native_path.h"
#include "archive/regular_file.h"

namespace pluckor {

// The listed archive, open, closed with the last copy of the
// ArchiveBytes that shares it.
class ArchiveBytes::OpenFile {
 public:
  explicit OpenFile(OwnedFile file) : file_(std::move(file)) {}
  FileHandle get() const { return file_.get(); }

 private:
  OwnedFile file_;
};

FailureError ChangedOnDisk(const std::string& name) {
  return FailureError({name, std::nullopt, "changed on disk since it was listed", {}, FailureKind::kChangedOnDisk});
}

ArchiveBytes ArchiveBytes::Open(const std::string& name) {
  file_access::RegularFile opened = file_access::OpenRegularFile(name, {}, "cannot open");
  ArchiveBytes archive;
  archive.name = name;
  archive.identity = opened.identity;
  archive.file_ = std::make_shared<const OpenFile>(std::move(opened.file));
  std::error_code ignored;
  archive.absolutePath_ = Utf8Path(std::filesystem::absolute(NativePath(name), ignored));
  return archive;
}

void ArchiveBytes::RequireUnchanged() const {
  FileStatus status;
  // Asks by path rather than through the open handle, which would go on showing the old file after
  // another took its name. An archive that was never opened fails here too.
  if (!file_ || System().StatusOf(absolutePath_, true, &status) != 0 || status.identity != identity) {
    throw ChangedOnDisk(name);
  }
}

void ArchiveBytes::RequireInside(std::int64_t offset, std::int64_t length) const {
  if (!RangeFits(offset, length, size())) {
    throw FailureError({name, offset,
                        "the range of " + std::to_string(length) + " bytes lies outside the archive (length " +
                            std::to_string(size()) + ")"});
  }
}

void ArchiveBytes::ReadInto(std::int64_t offset, std::int64_t length, std::uint8_t* out) const {
  RequireInside(offset, length);
  // An empty range inside the bounds succeeds even without an open file.
  if (length == 0) return;
  if (!file_) throw FailureError({name, offset, "the archive is not open"});
  try {
    file_access::ReadAt(name, file_->get(), out, length, offset);
  } catch (const FailureError& error) {
    // Only another program cutting the file makes it end before its size.
    Failure failure = error.failure();
    failure.reason += ": the archive was cut since it was listed";
    throw FailureError(failure);
  }
}

void ArchiveBytes::ReadAheadIfCold(std::int64_t offset, std::int64_t length) const {
  // A bad range is passed over silently, as this is only a hint.
  if (!file_ || !RangeFits(offset, length, size()) || length == 0) return;
  constexpr int kProbes = 8;
  for (int probe = 0; probe < kProbes; ++probe) {
    std::uint8_t byte = 0;
    // Spreads the probes evenly: offset 100 and length 8000 probe 100, 1100 and so on to 7100.
    // Below 8 bytes the step is 0 and each probe hits the first byte.
    const std::int64_t at = offset + length / kProbes * probe;
    // One probe failing with EAGAIN is enough to read the whole range; other failures just move on
    // to the next probe.
    if (System().ReadCachedAt(file_->get(), &byte, 1, at) < 0 && errno == EAGAIN) {
      ReadThrough(offset, length);
      return;
    }
  }
}

void ArchiveBytes::ReadThrough(std::int64_t offset, std::int64_t length) const {
  // Large enough for the disk to stream, small enough to stay in the cache.
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  // Left uninitialised, as the bytes are overwritten by each read and never looked at.
  const std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[kChunk]);
  for (std::int64_t done = 0; done < length;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(length - done, kChunk));
    const std::int64_t got = System().ReadAt(file_->get(), chunk.get(), wanted, offset + done);
    // Short reads are fine, since the next one starts where this ended; an interrupted read
    // repeats the same place.
    if (got > 0) {
      done += got;
    } else if (got == 0 || errno != EINTR) {
      return;  // the reads that follow report it
    }
  }
}

ByteArray ArchiveBytes::Read(std::int64_t offset, std::int64_t length) const {
  RequireUnchanged();
  // Checked before the allocation, so that a wrong length never sizes the array.
  RequireInside(offset, length);
  ByteArray bytes(static_cast<std::size_t>(length));
  ReadInto(offset, length, bytes.data());
  return bytes;
}

}  // namespace pluckor
