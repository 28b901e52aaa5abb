#pragma once

#include <cstdint>
#include <functional>

struct stat;
#include <string>

#include "archive/byte_array.h"
#include "archive/file_identity.h"

// Thin wrappers over the system calls that the commands need. Every failure
// throws FailureError naming the file and the system's reason.
namespace pluckor::file_access {

// Which file `path` names now, and its size and modification time.
FileIdentity IdentityOf(const std::string& path);
// The same of an open file, which must be a regular file: anything else is
// refused by name.
FileIdentity IdentityOf(int fd, const std::string& path);
FileIdentity IdentityOf(const struct stat& info);

// The contents of an existing regular file, read with one open and as few
// reads as the system allows.
ByteArray ReadWhole(const std::string& path);

// The same, but first hands the file's length to `checkLength`, which throws
// to refuse the file before any byte of it is read.
ByteArray ReadWhole(const std::string& path, const std::function<void(std::int64_t length)>& checkLength);

// Creates `path` anew (an existing file is emptied) and writes `data`.
void WriteNew(const std::string& path, const ByteArray& data);

// Reads the `length` bytes at `offset` of an existing file, lets `edit`
// change them, and writes them back with one positioned write. The range must
// lie inside the file; nothing is written when it does not.
void PatchAt(const std::string& path, std::int64_t offset, std::int64_t length,
             const std::function<void(ByteArray&)>& edit);

// Overwrites `data.size()` bytes of an existing file at `offset` with one
// positioned write. The file is never created and never extended: a missing
// file or a range that does not lie inside it fails before anything is written.
void OverwriteAt(const std::string& path, std::int64_t offset, const ByteArray& data);

}  // namespace pluckor::file_access
