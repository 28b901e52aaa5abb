#pragma once

#include <sys/stat.h>

#include <string>

#include "archive/file_descriptor.h"
#include "archive/file_identity.h"

namespace pluckor::file_access {

// A regular file, open, as fstat found it right after opening.
struct RegularFile {
  FileDescriptor descriptor;
  FileIdentity identity;
};

// Opens `path` with `flags` (O_RDONLY, O_RDWR, O_RDWR | O_CREAT | O_NOFOLLOW,
// ...) without blocking, and refuses anything that is not a regular file
// before a byte of it is read, naming what it is: "is a FIFO, not a regular
// file". A FIFO or a device would otherwise block the first read, or the open
// itself, for ever. O_NONBLOCK stays set, as it changes nothing for a regular
// file. A failed open throws FailureError with `failure` and the system's
// reason.
RegularFile OpenRegularFile(const std::string& path, int flags, const std::string& failure);

// The identity that `info` describes.
FileIdentity IdentityFrom(const struct stat& info);

// The identity of an open file now.
FileIdentity IdentityOf(const std::string& path, int fd);

// "is a FIFO, not a regular file" for any kind of file but a regular one.
std::string NotRegularReason(mode_t mode);

}  // namespace pluckor::file_access
