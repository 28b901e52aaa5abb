#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pluckor {

using WatchClock = std::chrono::steady_clock;

// How long a saved file must stay unchanged before it is taken.
inline constexpr std::chrono::milliseconds kSettleTime{200};

// The settle time in force: kSettleTime unless a ScopedSettleTime says
// otherwise.
std::chrono::milliseconds SettleTime();

// Sets the settle time of the watches made during its lifetime, then puts
// back the one before, so that a test of a watch need not wait for the
// user's settle time.
class ScopedSettleTime {
 public:
  explicit ScopedSettleTime(std::chrono::milliseconds quiet);
  ~ScopedSettleTime();
  ScopedSettleTime(const ScopedSettleTime&) = delete;
  ScopedSettleTime& operator=(const ScopedSettleTime&) = delete;

 private:
  std::chrono::milliseconds before_;
};

// What the system's file notification says about a watched name.
enum class FileChange {
  kWritten,      // a writer closed it after writing, or it changed in a way that may be the end of a save
  kRenamedOnto,  // another file was renamed onto the name, as editors save through a temporary file
  kWriting,      // bytes were written while the file is still open
  kGone,         // removed, or renamed away
};

// Decides when a save is complete: once the file was closed after a write or
// renamed onto its name, and nothing changed for the settle time. A file
// still being written is never taken, however long its writer pauses. Knows
// nothing of the clock or the system: the caller says when each change came.
class SaveSettler {
 public:
  explicit SaveSettler(std::chrono::milliseconds quiet = SettleTime()) : quiet_(quiet) {}

  void Note(const std::string& name, FileChange change, WatchClock::time_point when);
  // The names whose save settled by `now`, in name order, each once: a name
  // comes back only after its next change.
  std::vector<std::string> TakeSettled(WatchClock::time_point now);
  // When the next complete save settles; nothing while none is pending.
  std::optional<WatchClock::time_point> NextDeadline() const;

 private:
  struct Pending {
    bool complete = false;
    WatchClock::time_point lastChange;
  };
  std::chrono::milliseconds quiet_;
  std::map<std::string, Pending> pending_;
};

}  // namespace pluckor
