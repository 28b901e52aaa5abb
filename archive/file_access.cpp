#include "archive/file_access.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "archive/failure.h"
#include "archive/regular_file.h"

namespace pluckor::file_access {
namespace {

[[noreturn]] void FailAt(const std::string& path, std::int64_t offset, const std::string& what) {
  throw FailureError({path, offset, what + ": " + std::strerror(errno)});
}

void RequireInside(const std::string& path, std::int64_t offset, std::int64_t length, std::int64_t size) {
  if (!RangeFits(offset, length, size)) {
    throw FailureError({path, offset,
                        "the range of " + std::to_string(length) + " bytes does not lie inside the file (length " +
                            std::to_string(size) + ")"});
  }
}

// Smaller buffers take few page faults; a call to save them costs more.
constexpr std::size_t kPrefaultFrom = std::size_t{1} << 20;

// Maps in the pages of a fresh buffer with one call. Left to fault page by
// page, a buffer of an archive's size traps once per 4 KiB page while it is
// zero-filled, which cost as much as reading the file into it. A kernel
// without MADV_POPULATE_WRITE refuses the call and the pages fault as before.
void Prefault(const std::uint8_t* data, std::size_t length) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = start & ~(page - 1);
  ::madvise(reinterpret_cast<void*>(first), start + length - first, MADV_POPULATE_WRITE);
}

}  // namespace

void ReadAt(const std::string& path, int fd, std::uint8_t* out, std::int64_t length, std::int64_t offset) {
  while (length > 0) {
    const ssize_t got = ::pread(fd, out, static_cast<std::size_t>(length), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailAt(path, offset, "cannot read");
    if (got == 0) throw FailureError({path, offset, "the file ended early"});
    out += got;
    length -= got;
    offset += got;
  }
}

void WriteAt(const std::string& path, int fd, const std::uint8_t* data, std::int64_t length, std::int64_t offset) {
  while (length > 0) {
    const ssize_t put = ::pwrite(fd, data, static_cast<std::size_t>(length), offset);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) FailAt(path, offset, "cannot write");
    if (put == 0) throw FailureError({path, offset, "cannot write: the system wrote nothing"});
    data += put;
    length -= put;
    offset += put;
  }
}

FileIdentity IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) FailWithErrno(path, "cannot look at it");
  return IdentityFrom(info);
}

ByteArray ReadWhole(const std::string& path) { return ReadWhole(path, [](std::int64_t) {}); }

ByteArray ReadWhole(const std::string& path, const std::function<void(std::int64_t length)>& checkLength) {
  const RegularFile file = OpenRegularFile(path, O_RDONLY, "cannot open");
  const std::int64_t length = file.identity.size;
  checkLength(length);
  ByteArray bytes;
  bytes.reserve(static_cast<std::size_t>(length));
  if (bytes.capacity() >= kPrefaultFrom) Prefault(bytes.data(), bytes.capacity());
  bytes.resize(static_cast<std::size_t>(length));
  ReadAt(path, file.descriptor.get(), bytes.data(), length, 0);
  return bytes;
}

ByteArray ReadStart(const std::string& path, std::int64_t length) {
  const RegularFile file = OpenRegularFile(path, O_RDONLY, "cannot open");
  ByteArray bytes(static_cast<std::size_t>(std::min(length, file.identity.size)));
  ReadAt(path, file.descriptor.get(), bytes.data(), static_cast<std::int64_t>(bytes.size()), 0);
  return bytes;
}

void OverwriteAt(const std::string& path, std::int64_t offset, const ByteArray& data) {
  RegularFile file = OpenRegularFile(path, O_WRONLY, "cannot open for writing");
  const auto length = static_cast<std::int64_t>(data.size());
  RequireInside(path, offset, length, file.identity.size);
  WriteAt(path, file.descriptor.get(), data.data(), length, offset);
  file.descriptor.Close(path);
}

}  // namespace pluckor::file_access
