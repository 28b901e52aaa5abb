#pragma once

#include <string>

namespace pluckor {

// Owns a descriptor so that every path out of a function closes it.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }

  // Closes now, so that a failing close (a delayed write error) is reported.
  void Close(const std::string& path);

 private:
  int fd_ = -1;
};

// Throws FailureError naming `path`, with `what` and the system's reason for
// the last failed call.
[[noreturn]] void FailWithErrno(const std::string& path, const std::string& what);

}  // namespace pluckor
