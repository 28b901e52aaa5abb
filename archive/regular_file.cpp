#include "archive/regular_file.h"

#include <fcntl.h>

#include <cerrno>

#include "archive/failure.h"
#include "archive/system_calls.h"

namespace pluckor::file_access {
namespace {

std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a plain file";
}

// The open itself refuses some kinds of file: a directory for writing, a
// FIFO without a reader for writing only, a symbolic link under O_NOFOLLOW.
// Those are named like the ones that fstat finds.
[[noreturn]] void FailToOpen(const std::string& path, int flags, const std::string& failure) {
  const int reason = errno;
  struct stat info {};
  const bool looked = (flags & O_NOFOLLOW) ? ::lstat(path.c_str(), &info) == 0 : ::stat(path.c_str(), &info) == 0;
  if ((reason == EISDIR || reason == ENXIO || reason == ELOOP) && looked && !S_ISREG(info.st_mode)) {
    throw FailureError({path, std::nullopt, NotRegularReason(info.st_mode)});
  }
  errno = reason;
  FailWithErrno(path, failure);
}

}  // namespace

std::string NotRegularReason(mode_t mode) { return "is " + KindOf(mode) + ", not a regular file"; }

FileIdentity IdentityFrom(const struct stat& info) {
  const auto nanoseconds = [](const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; };
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), info.st_size,
          nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

FileIdentity IdentityOf(const std::string& path, int fd) {
  struct stat info {};
  if (System().Fstat(fd, &info) != 0) FailWithErrno(path, "cannot look at it");
  return IdentityFrom(info);
}

RegularFile OpenRegularFile(const std::string& path, int flags, const std::string& failure) {
  FileDescriptor descriptor(System().Open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666));
  if (descriptor.get() < 0) FailToOpen(path, flags, failure);
  struct stat info {};
  if (System().Fstat(descriptor.get(), &info) != 0) FailWithErrno(path, "cannot look at it");
  // O_NONBLOCK means nothing to a regular file's reads and writes, so it
  // stays set.
  if (!S_ISREG(info.st_mode)) throw FailureError({path, std::nullopt, NotRegularReason(info.st_mode)});
  return {std::move(descriptor), IdentityFrom(info)};
}

}  // namespace pluckor::file_access
