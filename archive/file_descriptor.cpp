/*
 * Closes a held descriptor when its owner is destroyed, assigned over or told to Close, with -1
 * meaning that none is held.
 */
#include "archive/file_descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "archive/failure.h"

namespace pluckor {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void FileDescriptor::Close(const std::string& path) {
  const int fd = fd_;
  // Cleared before the close, so that the destructor does not close the same number again when
  // FailWithErrno throws; by then it may belong to another file.
  fd_ = -1;
  if (::close(fd) != 0) FailWithErrno(path, "cannot finish writing");
}

void FailWithErrno(const std::string& path, const std::string& what) {
  throw FailureError({path, std::nullopt, what + ": " + std::strerror(errno)});
}

}  // namespace pluckor
