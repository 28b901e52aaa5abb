#pragma once

#include <functional>
#include <map>
#include <mutex>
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
    // "open", "fstat", "stat", "pread", "pwrite", "fsync" (of a file or a
    // folder), "fdatasync", "flock", "ftruncate", "unlink", "rename"
    std::string name;
    std::string path;  // the file named, or the one the open file was opened as
    std::int64_t offset = 0;
    std::int64_t length = 0;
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

  FileHandle Open(const std::string& path, OpenMode mode) override;
  int Status(FileHandle file, FileStatus* status) override;
  int StatusOf(const std::string& path, bool followLinks, FileStatus* status) override;
  std::int64_t ReadAt(FileHandle file, void* out, std::size_t length, std::int64_t offset) override;
  std::int64_t WriteAt(FileHandle file, const void* data, std::size_t length, std::int64_t offset) override;
  int Sync(FileHandle file) override;
  int SyncData(FileHandle file) override;
  int SyncFolder(const std::string& folder) override;
  int TryLock(FileHandle file) override;
  int Truncate(FileHandle file, std::int64_t length) override;
  int Remove(const std::string& path) override;
  int Replace(const std::string& from, const std::string& to) override;

 private:
  // Records the call; false when it is to fail.
  bool Enter(Call call);
  std::string PathOf(FileHandle file);

  // The commands read files on several threads at once.
  std::recursive_mutex lock_;
  std::map<FileHandle, std::string> paths_;
  std::optional<ScopedSystemCalls> installed_;
};

}  // namespace pluckor::test_support
