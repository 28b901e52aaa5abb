#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "archive/owned_file.h"
#include "archive/system_calls.h"
#include "archive/file_identity.h"

namespace pluckor {

// How long a command waits for another writer to let go of an archive.
inline constexpr std::chrono::milliseconds kArchiveLockWait{3000};

// The wait in force: kArchiveLockWait unless a ScopedArchiveLockWait says
// otherwise.
std::chrono::milliseconds ArchiveLockWait();

// Sets the wait for its lifetime, then puts back the one before, so that a
// test of the refusal need not wait seconds.
class ScopedArchiveLockWait {
 public:
  explicit ScopedArchiveLockWait(std::chrono::milliseconds wait);
  ~ScopedArchiveLockWait();
  ScopedArchiveLockWait(const ScopedArchiveLockWait&) = delete;
  ScopedArchiveLockWait& operator=(const ScopedArchiveLockWait&) = delete;

 private:
  std::chrono::milliseconds before_;
};

// What a command does with the archive it locks: a reader of its journal
// alone (history, a pack of the journal's changes) needs no write access, so
// that an archive on a read-only medium or without write permission still
// shows what its journal holds.
enum class ArchiveAccess { kWrite, kRead };

// An archive opened for writing in place (or only for reading) and held under
// an exclusive advisory lock until it is destroyed, so that two commands, or
// two copies of the program, never write into it at once nor read it while
// another writes. A symbolic link named like the archive is followed: modders
// link to the game's folder.
class LockedArchive {
 public:
  // Refuses anything but a regular file, and refuses, naming the archive,
  // when another writer still holds the lock after ArchiveLockWait().
  explicit LockedArchive(const std::string& path, ArchiveAccess access = ArchiveAccess::kWrite);
  // The archive opened for reading and locked, or nothing while another
  // command holds the lock: for a look that must not wait.
  static std::optional<LockedArchive> TryForReading(const std::string& path);

  const std::string& path() const { return path_; }
  FileHandle file() const { return file_.get(); }
  // The archive as the system describes it now.
  FileIdentity Identity() const;
  // Makes the bytes written so far durable.
  void SyncData() const;

 private:
  LockedArchive(std::string path, OwnedFile file) : path_(std::move(path)), file_(std::move(file)) {}

  std::string path_;
  OwnedFile file_;
};

}  // namespace pluckor
