/*
 * Duplicates the handle, then wraps the copy in a C runtime descriptor and that in a binary
 * stream. Each layer owns the one beneath, so a failure closes only the outermost one made so far.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "archive/file_stream.h"
#include "archive/platform/win32_errors.h"

namespace pluckor {

std::FILE* DuplicateAsStream(FileHandle file) {
  HANDLE copy = nullptr;
  const HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, reinterpret_cast<HANDLE>(file), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    win32::SetErrnoFromLastError();
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(copy), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(copy);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "rb");
  if (stream == nullptr) _close(fd);
  return stream;
}

}  // namespace pluckor
