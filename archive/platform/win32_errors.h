#pragma once

// The Win32 implementations report failures in errno, in POSIX's terms, as
// the POSIX ones do, so that every message reads alike on both systems.
namespace pluckor::win32 {

// Sets errno from GetLastError().
void SetErrnoFromLastError();

}  // namespace pluckor::win32
