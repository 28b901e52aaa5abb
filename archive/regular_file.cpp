#include "archive/regular_file.h"

#include <cerrno>

#include "archive/failure.h"

namespace pluckor::file_access {
namespace {

std::string KindOf(FileKind kind) {
  switch (kind) {
    case FileKind::kFifo: return "a FIFO";
    case FileKind::kDirectory: return "a directory";
    case FileKind::kCharacterDevice: return "a character device";
    case FileKind::kBlockDevice: return "a block device";
    case FileKind::kSocket: return "a socket";
    case FileKind::kSymbolicLink: return "a symbolic link";
    default: return "not a plain file";
  }
}

// The open itself refuses some kinds of file: a directory for writing, a
// FIFO without a reader for writing only, a symbolic link under noFollow.
// Those are named like the ones that Status finds.
[[noreturn]] void FailToOpen(const std::string& path, OpenMode mode, const std::string& failure) {
  const int reason = errno;
  FileStatus status;
  const bool looked = System().StatusOf(path, !mode.noFollow, &status) == 0;
  if ((reason == EISDIR || reason == ENXIO || reason == ELOOP || reason == EACCES) && looked &&
      status.kind != FileKind::kRegular) {
    throw FailureError({path, std::nullopt, NotRegularReason(status.kind)});
  }
  errno = reason;
  FailWithErrno(path, failure);
}

}  // namespace

std::string NotRegularReason(FileKind kind) { return "is " + KindOf(kind) + ", not a regular file"; }

FileIdentity IdentityOf(const std::string& path, FileHandle file) {
  FileStatus status;
  if (System().Status(file, &status) != 0) FailWithErrno(path, "cannot look at it");
  return status.identity;
}

RegularFile OpenRegularFile(const std::string& path, OpenMode mode, const std::string& failure) {
  OwnedFile file(System().Open(path, mode));
  if (!file.IsOpen()) FailToOpen(path, mode, failure);
  FileStatus status;
  if (System().Status(file.get(), &status) != 0) FailWithErrno(path, "cannot look at it");
  if (status.kind != FileKind::kRegular) throw FailureError({path, std::nullopt, NotRegularReason(status.kind)});
  return {std::move(file), status.identity};
}

}  // namespace pluckor::file_access
