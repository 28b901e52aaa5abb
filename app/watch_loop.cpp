#include "app/watch_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "archive/file_descriptor.h"
#include "commands/command_text.h"
#include "commands/file_watch.h"
#include "commands/scan_command.h"

namespace pluckor {
namespace {

constexpr std::uint32_t kFolderEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;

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
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - WatchClock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Feeds what inotify reported into the watch. False when the folder itself
// went away.
bool ReadFolderEvents(int fd, FileWatch& watch) {
  alignas(inotify_event) std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t length = ::read(fd, buffer.data(), buffer.size());
    if (length <= 0) return true;  // EAGAIN: all read
    const WatchClock::time_point now = WatchClock::now();
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) watch.NoteAllWritten(now);
      if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) return false;
      if (event->len == 0) continue;
      if (const std::optional<FileChange> change = ChangeOf(event->mask)) watch.Note(event->name, *change, now);
    }
  }
}

}  // namespace

int WatchRowFiles(TextureList& list, const std::vector<int>& rows, ArchiveBytes& archive, ImageFormat format,
                  const std::string& folder, std::ostream& out, std::ostream& err) {
  FileWatch watch(format, folder);
  watch.Add(list, rows);

  // Stops are read from a descriptor between events, never in the middle
  // of an import.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &stops, nullptr);
  const FileDescriptor stopSignals(::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK));
  const FileDescriptor notifications(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  const char* watched = folder.empty() ? "." : folder.c_str();
  if (stopSignals.get() < 0 || notifications.get() < 0 ||
      ::inotify_add_watch(notifications.get(), watched, kFolderEvents) < 0) {
    err << "pluckor-cli: cannot watch " << FolderName(folder) << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  out << "Watching " << CountOf(watch.Files().size(), "file", "files") << " in " << FolderName(folder)
      << "; Ctrl+C stops" << std::endl;

  const std::string archiveName = archive.name;
  const Relist relist = [&](std::string& failure) -> const TextureList* {
    const Outcome scan = ScanArchive(archiveName, list, archive);
    if (scan.failed()) {
      failure = scan.message;
      return nullptr;
    }
    return &list;
  };
  std::array<pollfd, 2> waits = {pollfd{stopSignals.get(), POLLIN, 0}, pollfd{notifications.get(), POLLIN, 0}};
  for (;;) {
    if (::poll(waits.data(), waits.size(), TimeoutUntil(watch.NextDeadline())) < 0 && errno != EINTR) {
      err << "pluckor-cli: watching stopped: " << std::strerror(errno) << '\n';
      return 1;
    }
    if (waits[0].revents & POLLIN) return 0;
    if ((waits[1].revents & POLLIN) && !ReadFolderEvents(notifications.get(), watch)) {
      err << "pluckor-cli: watching stopped: " << FolderName(folder) << " was removed or moved\n";
      return 1;
    }
    for (const WatchEvent& event : watch.TakeSettled(WatchClock::now(), archive, relist)) {
      for (const std::string& notice : event.notices) out << notice << '\n';
      out << event.line << std::endl;
    }
  }
}

}  // namespace pluckor
