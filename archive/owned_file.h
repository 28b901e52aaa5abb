#pragma once

#include <string>

#include "archive/system_calls.h"

namespace pluckor {

// Owns an open file so that every path out of a function closes it.
class OwnedFile {
 public:
  OwnedFile() = default;
  explicit OwnedFile(FileHandle file) : file_(file) {}
  ~OwnedFile();
  OwnedFile(OwnedFile&& other) noexcept : file_(other.file_) { other.file_ = kNoFile; }
  OwnedFile& operator=(OwnedFile&& other) noexcept;
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;

  FileHandle get() const { return file_; }
  bool IsOpen() const { return file_ != kNoFile; }

  // Closes now, so that a failing close (a delayed write error) is reported.
  void Close(const std::string& path);

 private:
  FileHandle file_ = kNoFile;
};

// Throws FailureError naming `path`, with `what` and the system's reason for
// the last failed call.
[[noreturn]] void FailWithErrno(const std::string& path, const std::string& what);

}  // namespace pluckor
