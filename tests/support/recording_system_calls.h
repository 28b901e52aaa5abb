#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/system_calls.h"

namespace pluckor::test_support {

// Stands for the program being killed: thrown out of a system call, it
// leaves the files as a kill at that moment would.
struct Killed {};

// Installed for its lifetime in place of the real system calls, which it
// still makes: records each call with the file it concerns, and can make one
// fail, kill the program at one, or run something just before one.
class RecordingSystemCalls : public SystemCalls {
 public:
  struct Call {
    std::string name;  // "open", "fstat", "pread", "pwrite", "fsync", "fdatasync", "flock", "ftruncate", "unlink"
    std::string path;  // the file opened or removed, or the one the descriptor was opened for
    std::int64_t offset = 0;
    std::int64_t length = 0;
    int operation = 0;  // flock's
  };

  RecordingSystemCalls();
  ~RecordingSystemCalls() override;

  std::vector<Call> calls;
  // The call at this index (from 0) throws Killed instead of running; a
  // pwrite writes its first pages first, as a kill in the middle of it
  // would.
  std::optional<std::size_t> killAt;
  // Calls that this says fail, fail with `failWith` and do nothing.
  std::function<bool(const Call&)> failWhen;
  int failWith = 0;
  // Runs just before each call is made.
  std::function<void(const Call&)> before;

  int Open(const char* path, int flags, mode_t mode) override;
  int Fstat(int fd, struct stat* info) override;
  ssize_t Pread(int fd, void* out, std::size_t length, off_t offset) override;
  ssize_t Pwrite(int fd, const void* data, std::size_t length, off_t offset) override;
  int Fsync(int fd) override;
  int Fdatasync(int fd) override;
  int Flock(int fd, int operation) override;
  int Ftruncate(int fd, off_t length) override;
  int Unlink(const char* path) override;

 private:
  // Records the call; false when it is to fail.
  bool Enter(Call call);

  std::map<int, std::string> paths_;
  std::optional<ScopedSystemCalls> installed_;
};

}  // namespace pluckor::test_support
