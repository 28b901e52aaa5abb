/*
 * Opens an archive and takes its lock before anyone gets a LockedArchive. The constructor retries
 * for as long as ArchiveLockWait allows, while TryForReading makes a single attempt. The wait is
 * one value for the whole process, which ScopedArchiveLockWait replaces during its lifetime.
 */
#include "archive/archive_lock.h"

#include <atomic>
#include <cerrno>
#include <thread>

#include "archive/failure.h"
#include "archive/regular_file.h"
#include "archive/system_calls.h"

namespace pluckor {
namespace {

constexpr std::chrono::milliseconds kLockPoll{50};

std::atomic<std::chrono::milliseconds::rep> lockWait{kArchiveLockWait.count()};

// Whether the lock was taken; false while another holds it.
bool TryLock(const std::string& path, FileHandle file) {
  while (System().TryLock(file) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) FailWithErrno(path, "cannot lock it");
    return false;
  }
  return true;
}

void Lock(const std::string& path, FileHandle file) {
  // The wait is read once, so changing it does not affect a Lock already under way. Trying comes
  // before the deadline check, so even a wait of 0 makes one attempt; 120 ms gives tries at about
  // 0, 50, 100 and 150 ms.
  const auto deadline = std::chrono::steady_clock::now() + ArchiveLockWait();
  while (!TryLock(path, file)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      throw FailureError({path, std::nullopt,
                          "another command is writing into it (it holds the archive's lock); nothing was written. "
                          "Try again when it has finished"});
    }
    std::this_thread::sleep_for(kLockPoll);
  }
}

}  // namespace

std::chrono::milliseconds ArchiveLockWait() { return std::chrono::milliseconds(lockWait.load()); }

// Scopes have to nest, as each puts back the value it found.
ScopedArchiveLockWait::ScopedArchiveLockWait(std::chrono::milliseconds wait) : before_(ArchiveLockWait()) {
  lockWait.store(wait.count());
}

ScopedArchiveLockWait::~ScopedArchiveLockWait() { lockWait.store(before_.count()); }

LockedArchive::LockedArchive(const std::string& path, ArchiveAccess access)
    : path_(path),
      file_(access == ArchiveAccess::kWrite
                ? file_access::OpenRegularFile(path, {.write = true}, "cannot open for writing").file
                : file_access::OpenRegularFile(path, {}, "cannot open").file) {
  Lock(path_, file_.get());
}

// An empty result means only that another holds the lock; failing to open the file still throws.
std::optional<LockedArchive> LockedArchive::TryForReading(const std::string& path) {
  OwnedFile file = std::move(file_access::OpenRegularFile(path, {}, "cannot open").file);
  if (!TryLock(path, file.get())) return std::nullopt;
  return LockedArchive(path, std::move(file));
}

FileIdentity LockedArchive::Identity() const { return file_access::IdentityOf(path_, file_.get()); }

void LockedArchive::SyncData() const {
  if (System().SyncData(file_.get()) != 0) FailWithErrno(path_, "cannot make the written bytes durable");
}

}  // namespace pluckor
