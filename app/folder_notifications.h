#pragma once

#include <memory>
#include <optional>
#include <string>

#include "commands/file_watch.h"
#include "commands/save_settler.h"

namespace pluckor {

// What one wait of FolderNotifications brought.
enum class Wake {
  kTimedOut,    // the deadline came first
  kNoticed,     // changes in the folder, handed to the watch
  kStopped,     // the user asked to stop: Ctrl+C (or SIGTERM on POSIX systems)
  kFolderGone,  // the folder itself was removed or moved
};

// The system's notices of changes to the names in one folder, and the
// user's request to stop, waited for together, so that a stop is taken only
// between events and never cuts an import short. One implementation per
// system.
class FolderNotifications {
 public:
  // Watches `folder` (the working folder when empty). Throws
  // std::runtime_error with the system's reason when it cannot.
  explicit FolderNotifications(const std::string& folder);
  ~FolderNotifications();
  FolderNotifications(const FolderNotifications&) = delete;
  FolderNotifications& operator=(const FolderNotifications&) = delete;

  // Waits until `deadline` (for ever when none) for a change or a stop;
  // changes are handed to `watch`. Throws std::runtime_error with the
  // system's reason when watching fails.
  Wake Wait(std::optional<WatchClock::time_point> deadline, FileWatch& watch);

 private:
  class Waiter;
  std::unique_ptr<Waiter> waiter_;
};

}  // namespace pluckor
