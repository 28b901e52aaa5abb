/*
 * Passes each call through Enter before making it, so that one place records it and decides
 * whether it runs, fails or kills. A false from Enter becomes the failure value of the call, with
 * errno already set. A pwrite chosen for the kill is let through, because WriteAt has to write
 * part of it first. Open remembers the path of each handle, which the calls that take a handle
 * then report.
 */
#include "tests/support/recording_system_calls.h"

#include <cerrno>

namespace pluckor::test_support {

RecordingSystemCalls::RecordingSystemCalls() { installed_.emplace(*this); }
RecordingSystemCalls::~RecordingSystemCalls() = default;

std::string RecordingSystemCalls::PathOf(FileHandle file) {
  const std::lock_guard<std::recursive_mutex> hold(lock_);
  // A handle that Open did not record gives an empty path.
  return paths_[file];
}

bool RecordingSystemCalls::Enter(Call call) {
  const std::lock_guard<std::recursive_mutex> hold(lock_);
  // Runs with the lock held. The lock is recursive, so `before` may itself make system calls on
  // this thread, and those are recorded ahead of this one.
  if (before) before(call);
  calls.push_back(call);
  // The call is already in `calls`, so its index is the size less one; a killed or failed call is
  // recorded too.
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

FileHandle RecordingSystemCalls::Open(const std::string& path, OpenMode mode) {
  if (!Enter({"open", path})) return kNoFile;
  const FileHandle file = SystemCalls::Open(path, mode);
  if (file != kNoFile) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    paths_[file] = path;
  }
  return file;
}

int RecordingSystemCalls::Status(FileHandle file, FileStatus* status) {
  return Enter({"fstat", PathOf(file)}) ? SystemCalls::Status(file, status) : -1;
}

int RecordingSystemCalls::StatusOf(const std::string& path, bool followLinks, FileStatus* status) {
  return Enter({"stat", path}) ? SystemCalls::StatusOf(path, followLinks, status) : -1;
}

std::int64_t RecordingSystemCalls::ReadAt(FileHandle file, void* out, std::size_t length, std::int64_t offset) {
  if (!Enter({"pread", PathOf(file), offset, static_cast<std::int64_t>(length)})) return -1;
  return SystemCalls::ReadAt(file, out, length, offset);
}

std::int64_t RecordingSystemCalls::WriteAt(FileHandle file, const void* data, std::size_t length, std::int64_t offset) {
  if (!Enter({"pwrite", PathOf(file), offset, static_cast<std::int64_t>(length)})) return -1;
  const bool killed = [&] {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return killAt && calls.size() - 1 == *killAt;
  }();
  if (killed) {
    // A kill stops a write between two pages of the file: its first pages
    // are written, up to the boundary nearest its middle.
    constexpr std::int64_t kPage = 4096;
    // Rounded down to a page of the file, not of the buffer: 10000 bytes at offset 1000 have their
    // middle at 6000, so `cut` is 4096 and 3096 bytes are written. 100 bytes at offset 0 give a
    // `cut` of 0 and write nothing.
    const std::int64_t cut = (offset + static_cast<std::int64_t>(length / 2)) / kPage * kPage;
    if (cut > offset) SystemCalls::WriteAt(file, data, static_cast<std::size_t>(cut - offset), offset);
    throw Killed{};
  }
  return SystemCalls::WriteAt(file, data, length, offset);
}

int RecordingSystemCalls::Sync(FileHandle file) { return Enter({"fsync", PathOf(file)}) ? SystemCalls::Sync(file) : -1; }

int RecordingSystemCalls::SyncData(FileHandle file) {
  return Enter({"fdatasync", PathOf(file)}) ? SystemCalls::SyncData(file) : -1;
}

int RecordingSystemCalls::SyncFolder(const std::string& folder) {
  return Enter({"fsync", folder}) ? SystemCalls::SyncFolder(folder) : -1;
}

int RecordingSystemCalls::TryLock(FileHandle file) {
  return Enter({"flock", PathOf(file)}) ? SystemCalls::TryLock(file) : -1;
}

int RecordingSystemCalls::Truncate(FileHandle file, std::int64_t length) {
  return Enter({"ftruncate", PathOf(file), length}) ? SystemCalls::Truncate(file, length) : -1;
}

int RecordingSystemCalls::Remove(const std::string& path) {
  return Enter({"unlink", path}) ? SystemCalls::Remove(path) : -1;
}

int RecordingSystemCalls::Replace(const std::string& from, const std::string& to) {
  // Recorded under the new name; `from` does not show in `calls`.
  return Enter({"rename", to}) ? SystemCalls::Replace(from, to) : -1;
}

}  // namespace pluckor::test_support
