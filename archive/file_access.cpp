#include "archive/file_access.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "archive/failure.h"

namespace pluckor::file_access {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw FailureError({path, std::nullopt, what + ": " + std::strerror(errno)});
}

// Owns a descriptor so that every path out of a function closes it.
class Descriptor {
 public:
  Descriptor(const std::string& path, int flags, const char* what) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0666)) {
    if (fd_ < 0) Fail(path, what);
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }

  // Closes now, so that a failing close (a delayed write error) is reported.
  void Close(const std::string& path) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(path, "cannot finish writing");
  }

 private:
  int fd_;
};

std::int64_t RegularFileLength(const std::string& path, int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) Fail(path, "cannot read its length");
  if (!S_ISREG(info.st_mode)) throw FailureError({path, std::nullopt, "is not a regular file"});
  return info.st_size;
}

void RequireInside(const std::string& path, std::int64_t offset, std::int64_t length, std::int64_t size) {
  if (!RangeFits(offset, length, size)) {
    throw FailureError({path, offset,
                        "the range of " + std::to_string(length) + " bytes does not lie inside the file (length " +
                            std::to_string(size) + ")"});
  }
}

void ReadFully(const std::string& path, int fd, std::uint8_t* out, std::int64_t length, std::int64_t offset) {
  while (length > 0) {
    const ssize_t got = ::pread(fd, out, static_cast<std::size_t>(length), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(path, "cannot read");
    if (got == 0) throw FailureError({path, offset, "the file ended early"});
    out += got;
    length -= got;
    offset += got;
  }
}

void WriteFully(const std::string& path, int fd, const std::uint8_t* data, std::int64_t length, std::int64_t offset) {
  while (length > 0) {
    const ssize_t put = ::pwrite(fd, data, static_cast<std::size_t>(length), offset);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Fail(path, "cannot write");
    data += put;
    length -= put;
    offset += put;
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

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), info.st_size,
          std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

FileIdentity IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) Fail(path, "cannot look at it");
  return IdentityOf(info);
}

FileIdentity IdentityOf(int fd, const std::string& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) Fail(path, "cannot look at it");
  if (!S_ISREG(info.st_mode)) throw FailureError({path, std::nullopt, "is not a regular file"});
  return IdentityOf(info);
}

ByteArray ReadWhole(const std::string& path) { return ReadWhole(path, [](std::int64_t) {}); }

ByteArray ReadWhole(const std::string& path, const std::function<void(std::int64_t length)>& checkLength) {
  Descriptor file(path, O_RDONLY, "cannot open");
  const std::int64_t length = RegularFileLength(path, file.get());
  checkLength(length);
  ByteArray bytes;
  bytes.reserve(static_cast<std::size_t>(length));
  if (bytes.capacity() >= kPrefaultFrom) Prefault(bytes.data(), bytes.capacity());
  bytes.resize(static_cast<std::size_t>(length));
  ReadFully(path, file.get(), bytes.data(), length, 0);
  return bytes;
}

void WriteNew(const std::string& path, const ByteArray& data) {
  Descriptor file(path, O_WRONLY | O_CREAT | O_TRUNC, "cannot create");
  WriteFully(path, file.get(), data.data(), static_cast<std::int64_t>(data.size()), 0);
  file.Close(path);
}

void PatchAt(const std::string& path, std::int64_t offset, std::int64_t length,
             const std::function<void(ByteArray&)>& edit) {
  Descriptor file(path, O_RDWR, "cannot open for writing");
  RequireInside(path, offset, length, RegularFileLength(path, file.get()));
  ByteArray bytes(static_cast<std::size_t>(length));
  ReadFully(path, file.get(), bytes.data(), length, offset);
  edit(bytes);
  WriteFully(path, file.get(), bytes.data(), length, offset);
  file.Close(path);
}

void OverwriteAt(const std::string& path, std::int64_t offset, const ByteArray& data) {
  Descriptor file(path, O_WRONLY, "cannot open for writing");
  const auto length = static_cast<std::int64_t>(data.size());
  RequireInside(path, offset, length, RegularFileLength(path, file.get()));
  WriteFully(path, file.get(), data.data(), length, offset);
  file.Close(path);
}

}  // namespace pluckor::file_access
