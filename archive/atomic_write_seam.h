#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/system_calls.h"

// The one system call of WriteNew that tests replace, to make a chosen write
// of a new file fail as a full disk would.
namespace pluckor::file_access {

using WriteBytesCall = std::int64_t (*)(FileHandle file, const void* data, std::size_t size, std::int64_t offset);

// Makes WriteNew write its bytes with `call` (nullptr: the system again) and
// returns the call it used before. Safe to call while writes run.
WriteBytesCall SetWriteBytesCall(WriteBytesCall call);

}  // namespace pluckor::file_access
