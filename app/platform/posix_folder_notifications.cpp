// The watched folder through inotify, and SIGINT and SIGTERM through a
// signalfd, waited for together by poll.

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/folder_notifications.h"
#include "archive/owned_file.h"

namespace pluckor {
namespace {

// IN_ONLYDIR is no event but a condition: adding the watch fails when the path is not a folder.
constexpr std::uint32_t kFolderEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;

// Tests run from the strongest sign of a finished file downwards, so a mask holding both
// IN_CLOSE_WRITE and IN_MODIFY gives kWritten.
std::optional<FileChange> ChangeOf(std::uint32_t mask) {
  if (mask & IN_MOVED_TO) return FileChange::kRenamedOnto;
  if (mask & IN_CLOSE_WRITE) return FileChange::kWritten;
  if (mask & (IN_MODIFY | IN_CREATE)) return FileChange::kWriting;
  if (mask & (IN_DELETE | IN_MOVED_FROM)) return FileChange::kGone;
  return std::nullopt;
}

// Milliseconds until `deadline` for poll, or -1 to wait for ever.
int TimeoutUntil(std::optional<WatchClock::time_point> deadline) {
  if (!deadline) return -1;
  // Rounded up so that poll does not wake just short of the deadline: 0.4 ms left waits 1 ms,
  // where 0 would make the caller spin.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - WatchClock::now()).count();
  // A deadline already past polls without waiting. One 90 seconds away waits only 60, which Wait
  // reports as kTimedOut, so callers must ask again with the deadline.
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

[[noreturn]] void FailWithReason() { throw std::runtime_error(std::strerror(errno)); }

int Fd(const OwnedFile& file) { return static_cast<int>(file.get()); }

}  // namespace

class FolderNotifications::Waiter {
 public:
  explicit Waiter(const std::string& folder) {
    // Stops are read from a descriptor between events, never in the middle
    // of an import.
    sigset_t stops;
    // Both signals have to be blocked before they can be read from the signalfd; unblocked, their
    // default action would end the process.
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &stops, nullptr);
    stopSignals_ = OwnedFile(::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK));
    // Non-blocking, because ReadFolderEvents reads until nothing is left and would otherwise hang
    // on its last read.
    notifications_ = OwnedFile(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    const char* watched = folder.empty() ? "." : folder.c_str();
    if (!stopSignals_.IsOpen() || !notifications_.IsOpen() ||
        ::inotify_add_watch(Fd(notifications_), watched, kFolderEvents) < 0) {
      FailWithReason();
    }
  }

  Wake Wait(std::optional<WatchClock::time_point> deadline, FileWatch& watch) {
    std::array<pollfd, 2> waits = {pollfd{Fd(stopSignals_), POLLIN, 0}, pollfd{Fd(notifications_), POLLIN, 0}};
    if (::poll(waits.data(), waits.size(), TimeoutUntil(deadline)) < 0) {
      // An interrupted poll counts as a timeout; the caller simply waits again.
      if (errno == EINTR) return Wake::kTimedOut;
      FailWithReason();
    }
    // A stop wins over folder events that arrived in the same wake. The signal is not read from
    // its descriptor, so a further Wait would report kStopped again.
    if (waits[0].revents & POLLIN) return Wake::kStopped;
    if (!(waits[1].revents & POLLIN)) return Wake::kTimedOut;
    return ReadFolderEvents(watch) ? Wake::kNoticed : Wake::kFolderGone;
  }

 private:
  // Feeds what inotify reported into the watch. False when the folder
  // itself went away.
  bool ReadFolderEvents(FileWatch& watch) {
    // Aligned because the records are read in place through an inotify_event pointer.
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    for (;;) {
      const ssize_t length = ::read(Fd(notifications_), buffer.data(), buffer.size());
      if (length <= 0) return true;  // EAGAIN: all read
      const WatchClock::time_point now = WatchClock::now();
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        // Records vary in size, as len counts the name with its padding: a 16-byte header with len
        // 16 puts the next record 32 bytes on. Advancing here keeps the later continue from
        // looping on one record.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // The kernel dropped events, so which files changed is unknown and each has to be taken as
        // written.
        if (event->mask & IN_Q_OVERFLOW) watch.NoteAllWritten(now);
        if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) return false;
        // Without a name the event concerns the folder or the queue, not a file in it.
        if (event->len == 0) continue;
        if (const std::optional<FileChange> change = ChangeOf(event->mask)) watch.Note(event->name, *change, now);
      }
    }
  }

  OwnedFile stopSignals_;
  OwnedFile notifications_;
};

FolderNotifications::FolderNotifications(const std::string& folder) : waiter_(std::make_unique<Waiter>(folder)) {}
FolderNotifications::~FolderNotifications() = default;

Wake FolderNotifications::Wait(std::optional<WatchClock::time_point> deadline, FileWatch& watch) {
  return waiter_->Wait(deadline, watch);
}

}  // namespace pluckor
