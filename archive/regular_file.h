#pragma once

#include <string>

#include "archive/file_identity.h"
#include "archive/owned_file.h"
#include "archive/system_calls.h"

namespace pluckor::file_access {

// A regular file, open, as the system described it right after opening.
struct RegularFile {
  OwnedFile file;
  FileIdentity identity;
};

// Opens `path` with `mode` without blocking, and refuses anything that is not
// a regular file before a byte of it is read, naming what it is: "is a FIFO,
// not a regular file". A FIFO or a device would otherwise block the first
// read, or the open itself, for ever. A failed open throws FailureError with
// `failure` and the system's reason.
RegularFile OpenRegularFile(const std::string& path, OpenMode mode, const std::string& failure);

// The identity of an open file now.
FileIdentity IdentityOf(const std::string& path, FileHandle file);

// "is a FIFO, not a regular file" for any kind of file but a regular one.
std::string NotRegularReason(FileKind kind);

}  // namespace pluckor::file_access
