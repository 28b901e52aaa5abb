/*
 * Runs the watch as one loop on the calling thread. Wait sleeps until a stop, a folder notice or
 * the FileWatch's next deadline, and feeds notices into that FileWatch. TakeSettled then yields
 * the events to print, and gets a callback for scanning the archive anew.
 */
#include "app/watch_loop.h"

#include <optional>
#include <ostream>
#include <stdexcept>

#include "app/folder_notifications.h"
#include "commands/command_text.h"
#include "commands/file_watch.h"
#include "commands/scan_command.h"

namespace pluckor {

int WatchRowFiles(TextureList& list, const std::vector<int>& rows, ArchiveBytes& archive, ImageFormat format,
                  const std::string& folder, std::ostream& out, std::ostream& err, WriteBack writeBack) {
  FileWatch watch(format, folder);
  watch.SetWriteBack(writeBack);
  watch.Add(list, rows);

  std::optional<FolderNotifications> notifications;
  try {
    notifications.emplace(folder);
  } catch (const std::runtime_error& error) {
    err << "pluckor-cli: cannot watch " << FolderName(folder) << ": " << error.what() << '\n';
    return 1;
  }
  out << "Watching " << CountOf(watch.Files().size(), "file", "files") << " in " << FolderName(folder)
      << "; Ctrl+C stops" << std::endl;

  // A copy, so that the name given to ScanArchive does not alias the archive passed along with it.
  const std::string archiveName = archive.name;
  // Refreshes the caller's own list in place; a null return tells that the scan failed, with the
  // reason in `failure`.
  const Relist relist = [&](std::string& failure) -> const TextureList* {
    const Outcome scan = ScanArchive(archiveName, list, archive);
    if (scan.failed()) {
      failure = scan.message;
      return nullptr;
    }
    return &list;
  };
  for (;;) {
    Wake woken = Wake::kTimedOut;
    try {
      woken = notifications->Wait(watch.NextDeadline(), watch);
    } catch (const std::runtime_error& error) {
      err << "pluckor-cli: watching stopped: " << error.what() << '\n';
      return 1;
    }
    if (woken == Wake::kStopped) return 0;
    if (woken == Wake::kFolderGone) {
      err << "pluckor-cli: watching stopped: " << FolderName(folder) << " was removed or moved\n";
      return 1;
    }
    // Runs after timeouts too, since a file settles by time passing without a further notice.
    for (const WatchEvent& event : watch.TakeSettled(WatchClock::now(), archive, relist)) {
      for (const std::string& notice : event.notices) out << notice << '\n';
      // Flushes the notices above as well, so a piped reader sees each event at once.
      out << event.line << std::endl;
    }
  }
}

}  // namespace pluckor
