/*
 * Forwards each operation to the C library call of the same name unless another SystemCalls object
 * is installed. System() reads one process-wide pointer each time, so a swap by ScopedSystemCalls
 * takes effect from the next System() call.
 */
#include "archive/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>

namespace pluckor {
namespace {

SystemCalls& Real() {
  static SystemCalls real;
  return real;
}

// Null stands for Real(), so nothing has to be installed before first use.
std::atomic<SystemCalls*> installed{nullptr};

}  // namespace

int SystemCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SystemCalls::Fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
ssize_t SystemCalls::Pread(int fd, void* out, std::size_t length, off_t offset) {
  return ::pread(fd, out, length, offset);
}
ssize_t SystemCalls::Pwrite(int fd, const void* data, std::size_t length, off_t offset) {
  return ::pwrite(fd, data, length, offset);
}
int SystemCalls::Fsync(int fd) { return ::fsync(fd); }
int SystemCalls::Fdatasync(int fd) { return ::fdatasync(fd); }
int SystemCalls::Flock(int fd, int operation) { return ::flock(fd, operation); }
int SystemCalls::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int SystemCalls::Unlink(const char* path) { return ::unlink(path); }

SystemCalls& System() {
  SystemCalls* calls = installed.load(std::memory_order_acquire);
  return calls ? *calls : Real();
}

// The exchange hands back the previous pointer, so scopes nest; they must end in reverse order, or
// a stale pointer could be put back.
ScopedSystemCalls::ScopedSystemCalls(SystemCalls& calls) : before_(installed.exchange(&calls)) {}
ScopedSystemCalls::~ScopedSystemCalls() { installed.store(before_); }

}  // namespace pluckor
