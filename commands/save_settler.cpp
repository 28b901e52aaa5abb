/*
 * Keeps, for each watched name, its latest change and whether that change may end a save, and
 * gives out the names that then stay quiet long enough. Note feeds the map, NextDeadline tells a
 * caller when to look again, and TakeSettled removes what it returns. The settle time is one
 * atomic for the whole process, read when a settler is made without a time of its own.
 */
#include "commands/save_settler.h"

#include <atomic>

namespace pluckor {
namespace {

std::atomic<std::chrono::milliseconds::rep> settleTime{kSettleTime.count()};

}  // namespace

std::chrono::milliseconds SettleTime() { return std::chrono::milliseconds(settleTime.load()); }

ScopedSettleTime::ScopedSettleTime(std::chrono::milliseconds quiet) : before_(SettleTime()) {
  settleTime.store(quiet.count());
}

ScopedSettleTime::~ScopedSettleTime() { settleTime.store(before_.count()); }

void SaveSettler::Note(const std::string& name, FileChange change, WatchClock::time_point when) {
  if (change == FileChange::kGone) {
    pending_.erase(name);
    return;
  }
  // A write after the close means the writer came back: the save is not
  // complete until it closes again.
  pending_[name] = {change != FileChange::kWriting, when};
}

std::vector<std::string> SaveSettler::TakeSettled(WatchClock::time_point now) {
  std::vector<std::string> settled;
  for (auto entry = pending_.begin(); entry != pending_.end();) {
    // The bound is inclusive, so a caller that wakes exactly at NextDeadline finds its name
    // settled.
    if (entry->second.complete && now - entry->second.lastChange >= quiet_) {
      settled.push_back(entry->first);
      entry = pending_.erase(entry);
    } else {
      ++entry;
    }
  }
  return settled;
}

std::optional<WatchClock::time_point> SaveSettler::NextDeadline() const {
  std::optional<WatchClock::time_point> next;
  for (const auto& [name, pending] : pending_) {
    if (!pending.complete) continue;
    const WatchClock::time_point due = pending.lastChange + quiet_;
    if (!next || due < *next) next = due;
  }
  return next;
}

}  // namespace pluckor
