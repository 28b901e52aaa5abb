/*
 * Opens an archive for writing and holds an exclusive flock on it. The file is opened first, as
 * the lock is taken on its descriptor, and closing that descriptor lets the lock go.
 */
#include "archive/archive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "archive/failure.h"
#include "archive/regular_file.h"
#include "archive/system_calls.h"

namespace pluckor {
namespace {

constexpr std::chrono::milliseconds kLockPoll{50};

void Lock(const std::string& path, int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kArchiveLockWait;
  while (System().Flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // EWOULDBLOCK means that another holder has the lock, which is worth waiting for; any other
    // error ends the wait at once.
    if (errno != EWOULDBLOCK) FailWithErrno(path, "cannot lock it");
    // Tested after a try, so at least one is made; 3000 ms in steps of 50 allow about 60.
    if (std::chrono::steady_clock::now() >= deadline) {
      throw FailureError({path, std::nullopt,
                          "another command is writing into it (it holds the archive's lock); nothing was written. "
                          "Try again when it has finished"});
    }
    std::this_thread::sleep_for(kLockPoll);
  }
}

}  // namespace

LockedArchive::LockedArchive(const std::string& path)
    : path_(path), descriptor_(file_access::OpenRegularFile(path, O_RDWR, "cannot open for writing").descriptor) {
  Lock(path_, descriptor_.get());
}

FileIdentity LockedArchive::Identity() const { return file_access::IdentityOf(path_, descriptor_.get()); }

void LockedArchive::SyncData() const {
  if (System().Fdatasync(descriptor_.get()) != 0) FailWithErrno(path_, "cannot make the written bytes durable");
}

}  // namespace pluckor
