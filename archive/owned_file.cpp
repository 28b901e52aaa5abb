/*
 * Closes a file through System() once per handle: giving a handle up, by a move or by Close, sets
 * file_ to kNoFile, which the destructor skips.
 */
#include "archive/owned_file.h"

#include <cerrno>
#include <cstring>

#include "archive/failure.h"

namespace pluckor {

OwnedFile::~OwnedFile() {
  if (IsOpen()) System().Close(file_);
}

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
  if (this != &other) {
    if (IsOpen()) System().Close(file_);
    file_ = other.file_;
    other.file_ = kNoFile;
  }
  return *this;
}

void OwnedFile::Close(const std::string& path) {
  // Cleared before the close, so that the destructor does not close the handle again when this
  // throws.
  const FileHandle file = file_;
  file_ = kNoFile;
  if (System().Close(file) != 0) FailWithErrno(path, "cannot finish writing");
}

void FailWithErrno(const std::string& path, const std::string& what) {
  throw FailureError({path, std::nullopt, what + ": " + std::strerror(errno)});
}

}  // namespace pluckor
