/*
 * Passes each system call through Enter, which runs the hook, records the call and decides whether
 * it is killed, failed or let through to the SystemCalls base. Open remembers which path a
 * descriptor stands for, and the calls on descriptors look it up to fill their record.
 */
#include "tests/support/recording_system_calls.h"

#include <cerrno>

namespace pluckor::test_support {

RecordingSystemCalls::RecordingSystemCalls() { installed_.emplace(*this); }
RecordingSystemCalls::~RecordingSystemCalls() = default;

bool RecordingSystemCalls::Enter(Call call) {
  if (before) before(call);
  calls.push_back(call);
  // The index is that of the call just recorded, so killAt 0 stops the first one. This comes
  // before failWhen and wins when both match.
  if (killAt && calls.size() - 1 == *killAt) {
    if (call.name == "pwrite") return true;  // the pwrite itself writes half and throws
    throw Killed{};
  }
  if (failWhen && failWhen(call)) {
    errno = failWith;
    return false;
  }
  return true;
}

int RecordingSystemCalls::Open(const char* path, int flags, mode_t mode) {
  if (!Enter({"open", path})) return -1;
  const int fd = SystemCalls::Open(path, flags, mode);
  // A reused descriptor number takes the new path; a failed open leaves the map alone.
  if (fd >= 0) paths_[fd] = path;
  return fd;
}

int RecordingSystemCalls::Fstat(int fd, struct stat* info) {
  return Enter({"fstat", paths_[fd]}) ? SystemCalls::Fstat(fd, info) : -1;
}

ssize_t RecordingSystemCalls::Pread(int fd, void* out, std::size_t length, off_t offset) {
  if (!Enter({"pread", paths_[fd], offset, static_cast<std::int64_t>(length)})) return -1;
  return SystemCalls::Pread(fd, out, length, offset);
}

ssize_t RecordingSystemCalls::Pwrite(int fd, const void* data, std::size_t length, off_t offset) {
  if (!Enter({"pwrite", paths_[fd], offset, static_cast<std::int64_t>(length)})) return -1;
  if (killAt && calls.size() - 1 == *killAt) {
    // A kill stops a write between two pages of the file: its first pages
    // are written, up to the boundary nearest its middle.
    constexpr off_t kPage = 4096;
    // Rounds the middle down to a page: 10000 bytes at offset 0 are cut at 4096, while 200 bytes
    // at offset 100 give a cut of 0 and nothing is written.
    const off_t cut = (offset + static_cast<off_t>(length / 2)) / kPage * kPage;
    if (cut > offset) SystemCalls::Pwrite(fd, data, static_cast<std::size_t>(cut - offset), offset);
    throw Killed{};
  }
  return SystemCalls::Pwrite(fd, data, length, offset);
}

int RecordingSystemCalls::Fsync(int fd) { return Enter({"fsync", paths_[fd]}) ? SystemCalls::Fsync(fd) : -1; }

int RecordingSystemCalls::Fdatasync(int fd) {
  return Enter({"fdatasync", paths_[fd]}) ? SystemCalls::Fdatasync(fd) : -1;
}

int RecordingSystemCalls::Flock(int fd, int operation) {
  Call call{"flock", paths_[fd]};
  call.operation = operation;
  return Enter(call) ? SystemCalls::Flock(fd, operation) : -1;
}

int RecordingSystemCalls::Ftruncate(int fd, off_t length) {
  // The new length is recorded in the call's offset field, not in its length field.
  return Enter({"ftruncate", paths_[fd], length}) ? SystemCalls::Ftruncate(fd, length) : -1;
}

int RecordingSystemCalls::Unlink(const char* path) {
  return Enter({"unlink", path}) ? SystemCalls::Unlink(path) : -1;
}

}  // namespace pluckor::test_support
