#include "archive/archive_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "archive/failure.h"
#include "archive/file_access.h"

namespace pluckor {

// The descriptor of the listed archive, closed with the last copy of the
// ArchiveBytes that shares it.
class ArchiveBytes::OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() { ::close(fd_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

ArchiveBytes ArchiveBytes::Open(const std::string& name) {
  // O_NONBLOCK keeps a FIFO under the archive's name from blocking the open;
  // it is refused by its type straight after.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw FailureError({name, std::nullopt, std::string("cannot open: ") + std::strerror(errno)});
  ArchiveBytes archive;
  archive.file_ = std::make_shared<const OpenFile>(fd);
  archive.name = name;
  archive.identity = file_access::IdentityOf(fd, name);
  std::error_code ignored;
  archive.absolutePath_ = std::filesystem::absolute(name, ignored).string();
  return archive;
}

void ArchiveBytes::RequireUnchanged() const {
  struct stat info {};
  if (!file_ || ::stat(absolutePath_.c_str(), &info) != 0 || file_access::IdentityOf(info) != identity) {
    throw FailureError({"", std::nullopt, name + " changed on disk since Get Textures: pick Get Textures again"});
  }
}

void ArchiveBytes::ReadInto(std::int64_t offset, std::int64_t length, std::uint8_t* out) const {
  if (!RangeFits(offset, length, size())) {
    throw FailureError({name, offset,
                        "the range of " + std::to_string(length) + " bytes lies outside the archive (length " +
                            std::to_string(size()) + ")"});
  }
  if (length == 0) return;
  if (!file_) throw FailureError({name, offset, "the archive is not open"});
  while (length > 0) {
    const ssize_t got = ::pread(file_->fd(), out, static_cast<std::size_t>(length), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FailureError({name, offset, std::string("cannot read: ") + std::strerror(errno)});
    if (got == 0) throw FailureError({name, offset, "the archive ends here: it was cut since Get Textures"});
    out += got;
    length -= got;
    offset += got;
  }
}

ByteArray ArchiveBytes::Read(std::int64_t offset, std::int64_t length) const {
  RequireUnchanged();
  if (!RangeFits(offset, length, size())) ReadInto(offset, length, nullptr);  // throws, naming the range
  ByteArray bytes(static_cast<std::size_t>(length));
  ReadInto(offset, length, bytes.data());
  return bytes;
}

}  // namespace pluckor
