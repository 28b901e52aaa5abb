/*
 * Gives the stream a duplicate descriptor of its own, so that closing the stream leaves the
 * caller's handle open; a failed fdopen closes the duplicate.
 */
#include <unistd.h>

#include <cerrno>

#include "archive/file_stream.h"

namespace pluckor {

std::FILE* DuplicateAsStream(FileHandle file) {
  const int fd = ::dup(static_cast<int>(file));
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, "rb");
  if (stream == nullptr) {
    const int reason = errno;
    ::close(fd);
    errno = reason;
  }
  return stream;
}

}  // namespace pluckor
