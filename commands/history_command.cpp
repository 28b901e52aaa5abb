/*
 * Renders an archive's undo journal as tab-separated text. One read of the journal supplies the
 * commands, each becomes a line with its time and state put into words, and damage found by that
 * read becomes a failed outcome beside the lines.
 */
#include "commands/history_command.h"

#include <chrono>
#include <cstdio>

#include "archive/journal_history.h"

namespace pluckor {

const char* JournalStateName(journal::EntryState state) {
  switch (state) {
    case journal::EntryState::kFinished: return "finished";
    case journal::EntryState::kWriting: return "interrupted";
    case journal::EntryState::kUndoing:
    case journal::EntryState::kUndoingInterrupted: return "undoing";
    case journal::EntryState::kUndone: return "undone";
  }
  return "";
}

namespace {

// "2027-01-02T10:51:07Z"
std::string UtcTime(std::int64_t sinceEpoch) {
  using namespace std::chrono;
  // floor rounds towards the past before 1970 too, so the time of day below is never negative: -1
  // ns becomes 1969-12-31T23:59:59Z.
  const sys_seconds seconds = floor<std::chrono::seconds>(sys_time<nanoseconds>(nanoseconds(sinceEpoch)));
  const sys_days day = floor<days>(seconds);
  const year_month_day date(day);
  const hh_mm_ss time(seconds - day);
  // A 64-bit count of nanoseconds stays within four-digit years, so the text takes 20 characters
  // and its terminator.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace

ListedText JournalHistoryText(const std::string& archiveName) {
  ListedText listed;
  // The lambda appends straight to listed.text, so the lines made so far survive an outcome that
  // failed.
  listed.outcome = RunCommand([&] {
    const std::optional<JournalHistory> history = ReadJournalHistory(archiveName);
    if (!history) return Outcome::Completed();
    for (const JournalCommand& command : history->commands) {
      listed.text += std::to_string(command.number) + '\t' + command.command + '\t' + std::to_string(command.rows) +
                     '\t' + UtcTime(command.beganNanoseconds) + '\t' + JournalStateName(command.state) + '\n';
    }
    if (history->damage) {
      return Outcome::Failed({{{}, std::nullopt, *history->damage}}, {},
                             "The commands before the damage are listed; pluckor-cli undo --drop-damaged " +
                                 archiveName + " cuts the journal there.");
    }
    return Outcome::Completed();
  });
  return listed;
}

}  // namespace pluckor
