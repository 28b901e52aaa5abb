#pragma once

#include <sys/types.h>

#include <cstddef>

// The one system call of WriteNew that tests replace, to make a chosen write
// of a new file fail as a full disk would.
namespace pluckor::file_access {

using WriteBytesCall = ssize_t (*)(int fd, const void* data, std::size_t size, off_t offset);

// Makes WriteNew write its bytes with `call` (nullptr: pwrite again) and
// returns the call it used before. Safe to call while writes run.
WriteBytesCall SetWriteBytesCall(WriteBytesCall call);

}  // namespace pluckor::file_access
