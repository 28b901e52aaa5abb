#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace pluckor {

// The system calls through which the in-place writer, the undo journal and
// the file helpers under them reach the disk. Production uses the real
// calls; a test installs its own implementation (ScopedSystemCalls) to see
// their order or to make one of them fail. Each returns what the system call
// returns and leaves errno as it would.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  virtual int Open(const char* path, int flags, mode_t mode);
  virtual int Fstat(int fd, struct stat* info);
  virtual ssize_t Pread(int fd, void* out, std::size_t length, off_t offset);
  virtual ssize_t Pwrite(int fd, const void* data, std::size_t length, off_t offset);
  virtual int Fsync(int fd);
  virtual int Fdatasync(int fd);
  virtual int Flock(int fd, int operation);
  virtual int Ftruncate(int fd, off_t length);
  virtual int Unlink(const char* path);
};

// The implementation in use.
SystemCalls& System();

// Installs `calls` for its lifetime, then puts back the one before.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(SystemCalls& calls);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls* before_;
};

}  // namespace pluckor
